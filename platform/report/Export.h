#pragma once
// The export filters of a prepared report. Each writer takes the pages one at
// a time, so a long report is never held whole; the file appears under its
// name only when finish() succeeds.

#include <QString>

#include <memory>
#include <optional>

namespace zk::report {

struct Page;

enum class ExportFormat { Pdf, Xls, Xlsx, Html, Rtf, Docx, Csv, Xml, Dbf, Png, Tiff, Jpeg };

// "PDF", "xlsx", ... (without regard to case); nullopt for any other name.
std::optional<ExportFormat> exportFormatByName(const QString &name);
QString exportExtension(ExportFormat format);      // "pdf"
QString exportFilterText(ExportFormat format);     // "PDF-Datei (*.pdf)"

class PageWriter
{
public:
    virtual ~PageWriter();
    virtual bool addPage(const Page &page) = 0;
    virtual bool finish() = 0;
    // The German text of the first failure, naming the file.
    QString error() const { return m_error; }

protected:
    bool fail(const QString &text);
    QString m_error;
};

// The writer of a format. Picture formats write one file per page: the first
// under the name given, page n beside it as "<name>_<n>.<ext>".
std::unique_ptr<PageWriter> createPageWriter(ExportFormat format, const QString &fileName);

} // namespace zk::report
