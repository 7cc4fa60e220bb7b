/*
 * Reads a report file into a tree of nodes, gives access to its attributes and writes the tree
 * back. Parsing and writing both recurse through the elements; only elements and attributes enter
 * the tree, text between elements is skipped. The file functions wrap the ones that work on bytes
 * and add the file name to the error text.
 */
#include "platform/report/Definition.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zk::report {

// The first match counts. An attribute that is present but empty gives the empty text, not the
// fallback.
QString Node::attr(const QString &name, const QString &fallback) const
{
    for (const auto &a : attributes) {
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return a.second;
    }
    return fallback;
}

bool Node::hasAttr(const QString &name) const
{
    for (const auto &a : attributes) {
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Numbers are read with a decimal point whatever the system's locale: "94.5" is read, while
// "94,5", an empty or a missing attribute gives the fallback.
double Node::number(const QString &name, double fallback) const
{
    bool ok = false;
    const double v = attr(name).toDouble(&ok);
    return ok ? v : fallback;
}

// An empty value counts as absent. Other texts than "True" and "1" mean false, even when the
// fallback is true.
bool Node::flag(const QString &name, bool fallback) const
{
    const QString v = attr(name);
    if (v.isEmpty())
        return fallback;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

void Node::setAttr(const QString &name, const QString &value)
{
    for (auto &a : attributes) {
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) {
            a.second = value;
            return;
        }
    }
    attributes.append({name, value});
}

void Node::removeAttr(const QString &name)
{
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        if (attributes.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
            attributes.removeAt(i);
            return;
        }
    }
}

// The pointers lead into root.children and hold only until that list changes. Looping over the
// non-const list also detaches it from copies of the definition, so edits through the pointers
// leave those copies alone.
QList<Node *> Definition::pages()
{
    QList<Node *> out;
    for (auto &c : root.children) {
        if (c.tag == QLatin1String("TfrxReportPage"))
            out.append(&c);
    }
    return out;
}

QList<const Node *> Definition::pages() const
{
    QList<const Node *> out;
    for (const auto &c : root.children) {
        if (c.tag == QLatin1String("TfrxReportPage"))
            out.append(&c);
    }
    return out;
}

QString Definition::reportName() const { return root.attr(QStringLiteral("ReportOptions.Name")); }
QString Definition::author() const { return root.attr(QStringLiteral("ReportOptions.Author")); }
QString Definition::description() const
{
    return lineBreaksToText(root.attr(QStringLiteral("ReportOptions.Description.Text")));
}
QString Definition::scriptText() const { return root.attr(QStringLiteral("ScriptText.Text")); }

// Several "Variables" elements are joined into one list in file order.
QList<QPair<QString, QString>> Definition::variables() const
{
    QList<QPair<QString, QString>> out;
    for (const auto &c : root.children) {
        if (c.tag != QLatin1String("Variables"))
            continue;
        for (const auto &item : c.children)
            out.append({item.attr(QStringLiteral("Name")), item.attr(QStringLiteral("Value"))});
    }
    return out;
}

QString lineBreaksToText(const QString &value)
{
    QString v = value;
    // The pair has to go first: replacing single "\r" before it would turn "\r\n" into two line
    // breaks.
    v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return v;
}

namespace {

// Expects the reader on the start element of the node and leaves it on the matching end element.
// Returns false when the data breaks off or is malformed.
bool readNode(QXmlStreamReader &xml, Node &node)
{
    node.tag = xml.name().toString();
    for (const auto &a : xml.attributes())
        node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            Node child;
            if (!readNode(xml, child))
                return false;
            node.children.append(std::move(child));
        } else if (xml.isEndElement()) {
            // Children consume their own end elements in the recursion, so this one closes the
            // current node.
            return true;
        }
    }
    return false;
}

void writeNode(QXmlStreamWriter &xml, const Node &node)
{
    xml.writeStartElement(node.tag);
    for (const auto &a : node.attributes)
        xml.writeAttribute(a.first, a.second);
    for (const auto &c : node.children)
        writeNode(xml, c);
    xml.writeEndElement();
}

} // namespace

std::optional<Definition> parseDefinition(const QByteArray &data, QString *error)
{
    QXmlStreamReader xml(data);
    // Skips the XML declaration and comments before the root element; atEnd() also turns true on
    // an error, so broken data ends the loop.
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    Definition def;
    // The order matters: the tree is read only once the root is known to be a report.
    if (!xml.isStartElement() || xml.name() != QLatin1String("TfrxReport") || !readNode(xml, def.root)
        || xml.hasError()) {
        if (error)
            *error = QStringLiteral("Die Datei ist keine lesbare Report-Definition");
        return std::nullopt;
    }
    return def;
}

std::optional<Definition> readDefinition(const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Der Report \"%1\" kann nicht gelesen werden.").arg(fileName);
        return std::nullopt;
    }
    QString why;
    // The reason comes without a full stop because it is set into the sentence below.
    auto def = parseDefinition(f.readAll(), &why);
    if (!def) {
        if (error)
            *error = QStringLiteral("Der Report \"%1\" kann nicht gelesen werden: %2.").arg(fileName, why);
        return std::nullopt;
    }
    // Only a definition read from a file gets a name; one parsed from bytes keeps it empty.
    def->fileName = fileName;
    return def;
}

QByteArray serializeDefinition(const Definition &definition)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // The added line breaks and indents do no harm on reading, since readNode() ignores text. Line
    // breaks inside attribute values are written as character references and so survive.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    writeNode(xml, definition.root);
    xml.writeEndDocument();
    return out;
}

bool writeDefinition(const Definition &definition, const QString &fileName, QString *error)
{
    QSaveFile f(fileName);
    // QSaveFile replaces the target only in commit(), so a failed open or write leaves the old
    // file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(serializeDefinition(definition)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Der Report \"%1\" kann nicht gespeichert werden.").arg(fileName);
        return false;
    }
    return true;
}

// The file name stays empty, which marks the report as not saved yet. A font height of -13 is 13
// pixels, at 96 dpi 9.75 points.
Definition newDefinition()
{
    Definition def;
    def.root.tag = QStringLiteral("TfrxReport");
    def.root.attributes = {{QStringLiteral("Version"), QStringLiteral("6.0")},
                           {QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript")},
                           {QStringLiteral("ScriptText.Text"), QStringLiteral("begin\r\n\r\nend.")}};
    Node page;
    page.tag = QStringLiteral("TfrxReportPage");
    page.attributes = {{QStringLiteral("Name"), QStringLiteral("Page1")},
                       {QStringLiteral("PaperWidth"), QStringLiteral("210")},
                       {QStringLiteral("PaperHeight"), QStringLiteral("297")},
                       {QStringLiteral("PaperSize"), QStringLiteral("9")},
                       {QStringLiteral("LeftMargin"), QStringLiteral("10")},
                       {QStringLiteral("RightMargin"), QStringLiteral("10")},
                       {QStringLiteral("TopMargin"), QStringLiteral("10")},
                       {QStringLiteral("BottomMargin"), QStringLiteral("10")},
                       {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
                       {QStringLiteral("Font.Height"), QStringLiteral("-13")}};
    def.root.children.append(page);
    return def;
}

} // namespace zk::report
