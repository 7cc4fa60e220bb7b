/*
 * Finds a record's files by comparing case-folded names against folder listings held in memory.
 * Each extension rule is checked against the record folder and, if it has one, its program folder;
 * a hit gives a tab and a tree node with its variants. Apart from the listings it touches no
 * shared state and no widgets, so the record view can run the scan on a worker thread.
 */
#include "masks/recordfiles/RecordFileScan.h"

#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileMask.h"

#include <map>

namespace zk::masks::recordfiles {

FolderListing::FolderListing(const QString &folder)
{
    if (folder.isEmpty())
        return;
    m_names = zk::fs::fileNamesIn(folder);
    m_folded.reserve(m_names.size());
    for (const QString &n : std::as_const(m_names)) {
        m_folded << n.toCaseFolded();
        // the first name in sorted order wins, as the path look-up decides
        if (!m_byFolded.contains(m_folded.constLast()))
            m_byFolded.insert(m_folded.constLast(), n);
    }
}

QString FolderListing::find(const QString &name) const
{
    // An exact name wins: with "A.dwg" and "a.dwg" both in the folder each is found as itself,
    // while "A.DWG" falls back to the first of them in the listing.
    if (m_names.contains(name))
        return name;
    return m_byFolded.value(name.toCaseFolded());
}

QStringList FolderListing::variants(const QString &base, const QString &ext) const
{
    const QString prefix = (base + u'_').toCaseFolded();
    const QString suffix = ext.toCaseFolded();
    const QString preview = suffix + QStringLiteral("zk");
    QStringList out;
    for (int i = 0; i < m_names.size(); ++i) {
        const QString &f = m_folded.at(i);
        // The length test keeps prefix and suffix from sharing characters. For base "12" and
        // ".DWG", "12_B.dwg" and "12_.dwg" match, "12.dwg" and "123_B.dwg" do not, and a name
        // containing ".dwgzk" is dropped.
        if (f.size() >= prefix.size() + suffix.size() && f.startsWith(prefix) && f.endsWith(suffix)
            && !f.contains(preview))
            out << m_names.at(i);
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

FileNode fileNode(const FolderListing &listing, const QString &folder, const QString &base, const QString &ext,
                  int image)
{
    FileNode node;
    const QString found = listing.find(base + ext);
    // Without a file the node keeps the name it would have, so its path can still be shown and its
    // variants have a parent.
    node.name = found.isEmpty() ? base + ext : found;
    node.path = folder + node.name;
    node.extension = ext;
    node.folder = folder;
    node.image = image;
    node.exists = !found.isEmpty();
    for (const QString &v : listing.variants(base, ext)) {
        FileNode child;
        child.name = v;
        child.path = folder + v;
        child.extension = ext;
        child.folder = folder;
        child.image = image;
        child.exists = true;
        node.variants << child;
    }
    return node;
}

RecordFileSet scanRecordFiles(const QString &folder, const QString &index, const QString &extendedIndex,
                              const QList<ExtensionRule> &rules)
{
    RecordFileSet set;
    // Without an index value every name would begin with nothing or "_", so nothing is searched.
    if (folder.isEmpty() || index.isEmpty())
        return set;
    const FolderListing own(folder);
    // Program folders are listed once each, however many extensions share one.
    std::map<QString, FolderListing> others;
    // Returning references is sound because std::map does not move its entries when others are
    // added.
    const auto listingOf = [&](const QString &f) -> const FolderListing & {
        if (f.isEmpty() || f == folder)
            return own;
        auto it = others.find(f);
        if (it == others.end())
            it = others.emplace(f, FolderListing(zk::fs::resolveCase(f))).first;
        return it->second;
    };
    for (int i = 0; i < rules.size(); ++i) {
        const ExtensionRule &r = rules.at(i);
        const QString &e = r.extension;
        const bool main = !own.find(index + e).isEmpty();
        const bool variant = !own.variants(index, e).isEmpty();
        const bool extended = !extendedIndex.isEmpty() && !own.find(extendedIndex + e).isEmpty();
        const bool inProgramFolder = !r.programFolder.isEmpty() && !listingOf(r.programFolder).find(index + e).isEmpty();
        // A rule that is always on adds a tab even with no node behind it; the view must cope with
        // such a tab.
        if (main || variant || extended || inProgramFolder || r.alwaysOn)
            set.tabs << e;
        if (main || variant || inProgramFolder) {
            // An extension with its own program folder gets its node from there.
            const QString f = r.programFolder.isEmpty() ? folder : r.programFolder;
            set.nodes << fileNode(listingOf(f), f, index, e, i);
        }
        if (extended)
            set.nodes << fileNode(own, folder, extendedIndex, e, i);
    }
    return set;
}

} // namespace zk::masks::recordfiles
