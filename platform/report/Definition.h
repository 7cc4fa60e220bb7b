#pragma once
// A report definition as the ".fr3" file holds it: an XML tree whose elements
// are the report, its pages, bands and objects, each with its attributes in
// file order. The tree is kept whole (also elements this layer does not draw),
// so a definition written back after an edit differs only where it was edited.

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace zk::report {

struct Node
{
    QString tag;                               // "TfrxMemoView", "TfrxMasterData", ...
    QList<QPair<QString, QString>> attributes; // in file order
    QList<Node> children;

    // Attribute lookup without regard to case; `fallback` when absent.
    QString attr(const QString &name, const QString &fallback = {}) const;
    bool hasAttr(const QString &name) const;
    double number(const QString &name, double fallback = 0) const;
    bool flag(const QString &name, bool fallback = false) const;
    // Sets an attribute, keeping its place when present, else appending it.
    void setAttr(const QString &name, const QString &value);
    void removeAttr(const QString &name);
    QString name() const { return attr(QStringLiteral("Name")); }
};

struct Definition
{
    Node root; // "TfrxReport"
    QString fileName;

    QList<Node *> pages();             // the report pages ("TfrxReportPage"), in order
    QList<const Node *> pages() const;
    QString reportName() const;        // ReportOptions.Name
    QString author() const;            // ReportOptions.Author
    QString description() const;       // ReportOptions.Description.Text
    QString scriptText() const;        // ScriptText.Text
    // The report's own variables ("Variables" items: name and expression).
    QList<QPair<QString, QString>> variables() const;
};

// Reads a definition file. nullopt with a German text in *error when the file
// is missing, unreadable or no report definition.
std::optional<Definition> readDefinition(const QString &fileName, QString *error = nullptr);
std::optional<Definition> parseDefinition(const QByteArray &xml, QString *error = nullptr);

// The definition as XML (UTF-8) and written atomically to a file.
QByteArray serializeDefinition(const Definition &definition);
bool writeDefinition(const Definition &definition, const QString &fileName, QString *error = nullptr);

// A new, empty definition with the designer's defaults: one A4 portrait page,
// margins of 10 mm, the default font Arial 10.
Definition newDefinition();

// A line break inside an attribute value of the file ("\r\n").
QString lineBreaksToText(const QString &value);

} // namespace zk::report
