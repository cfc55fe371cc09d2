#pragma once
// The page list beside the page view: one entry "Pagina {n}" per page, 120 by 34 pixels. The
// entries are rows of a model that holds only the page count, so a list of 100,000 pages costs
// what a list of ten does.

#include <QListView>

class PageListModel;

class PageList : public QListView {
    Q_OBJECT
public:
    explicit PageList(QWidget* parent = nullptr);

    // Shows one entry per page of a `pages`-page document, none of them current.
    void set_page_count(int pages);
    int count() const;
    // The current entry (0-based), -1 when there is none.
    int currentRow() const;
    // Makes entry `row` current and scrolls to it; -1 or a row beyond the list leaves none current.
    void setCurrentRow(int row);

signals:
    // The current entry changed, to `row` (-1: none).
    void currentRowChanged(int row);

private:
    PageListModel* model_;
};
