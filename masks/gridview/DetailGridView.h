#pragma once
// The grid of a DBBrowser_n section over a detail table's rows: under the
// rows an optional footer (summaries by aggregate queries; without any, the
// row count under the first visible column) and, when the grid is editable,
// the navigator: first, prior, next, last, insert, delete (asked first),
// edit, post, cancel and refresh, with the main window's hints, and the
// record panel "[RecordIndex] von [RecordCount]".

#include "masks/grid/GridFilter.h"
#include "masks/grid/GridLayout.h"

#include <QHash>
#include <QTableView>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace zk::masks::gridview {

class DetailGridModel;
class FilterHeader;
class FooterBar;

class DetailGridView : public QTableView
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxGrid")
public:
    explicit DetailGridView(QWidget *parent = nullptr);

    void setDetailModel(DetailGridModel *model);
    using QTableView::edit;
    DetailGridModel *detailModel() const { return m_model; }

    void setNavigatorVisible(bool on);
    bool navigatorVisible() const;
    QWidget *navigator() const { return m_navigator; }
    // The navigator's button of a command ("First", "Prior", "Next", "Last",
    // "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh").
    QToolButton *navigatorButton(const QString &command) const;
    QString recordPanelText() const;

    // The filter row under the captions, as the record grid has it: the
    // typed filter narrows the rows of the master's record and stays on
    // them when the master moves. setFilter is false when the database
    // refused the filter (then it stays as it was, told by showError).
    const QList<zk::masks::grid::FilterItem> &filter() const { return m_filter; }
    bool setFilter(const QList<zk::masks::grid::FilterItem> &items);
    // "Filtern" in the header's menu; hiding the row switches the filter off.
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const;
    // Types `text` into the cell of `field` and runs the filter; false when
    // the text is no value of its column (the cell turns red) or refused.
    bool typeFilter(const QString &field, const QString &text);
    QLineEdit *filterCell(const QString &field) const;
    // The header's menu ("Filtern").
    QMenu *headerMenu();

    void setFooterVisible(bool on);
    bool footerVisible() const;
    // Summaries by folded field name (from the saved layout).
    void setSummaries(const QHash<QString, zk::masks::grid::Summary> &summaries);
    // The user's choice in the footer's menu; None takes the summary away.
    void setSummary(const QString &field, zk::masks::grid::Summary summary);
    // The footer's menu for the column: "Keine", "Summe", "Anzahl",
    // "Minimum", "Maximum", "Durchschnitt", the column's summary checked
    // (sum and average only for numbers). Null without a footer or column.
    QMenu *footerMenu(int column);
    const QHash<QString, zk::masks::grid::Summary> &summaries() const { return m_summaries; }
    QStringList footerTexts() const;

    // A combo-box column ([Browser] Typ<F>=16): its editor offers these items.
    void setComboItems(int column, const QStringList &items);
    QStringList comboItems(int column) const { return m_comboItems.value(column); }

    // The delete question; answers true to go on. Without it nothing is deleted.
    std::function<bool(const QString &question)> confirm;
    // Runs once, when the grid is first shown.
    std::function<void()> onFirstShow;

    // The navigator's commands.
    void first();
    void prior();
    void next();
    void last();
    void insertRecord();
    void deleteRecord();
    void editRecord();
    void postRecord();
    void cancelRecord();
    void refreshRecords();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A click on the focused cell of a hyperlink column opens its address.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void showEvent(QShowEvent *event) override;

private:
    void goTo(int recordRow);
    void rowsChanged();
    void updatePanel();
    void updateFooter();
    void placeBars();
    int barsHeight() const;

    int columnOf(const QString &field) const;

    DetailGridModel *m_model = nullptr;
    FilterHeader *m_filterHeader = nullptr;
    QList<zk::masks::grid::FilterItem> m_filter;
    QMenu *m_headerMenu = nullptr;
    QWidget *m_navigator = nullptr;
    QLabel *m_panel = nullptr;
    QHash<QString, QToolButton *> m_buttons;
    FooterBar *m_footer = nullptr;
    QHash<QString, zk::masks::grid::Summary> m_summaries;
    QHash<int, QStringList> m_comboItems;
    QMenu *m_footerMenu = nullptr;
    int m_footerColumn = -1;
};

} // namespace zk::masks::gridview
