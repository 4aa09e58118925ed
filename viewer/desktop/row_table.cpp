/*
 * Builds a read-only table that selects one whole row at a time and passes that row of the given
 * model to chosen. Two connections feed chosen: a change of current row, and any click. A click on
 * a new row can therefore report the same row twice.
 */
#include "viewer/desktop/row_table.h"

#include <QHeaderView>

namespace kelvara::viewer {

QTableView* make_row_table(QWidget* parent, QAbstractItemModel* model,
                           const std::function<void(std::size_t)>& chosen) {
  auto* view = new QTableView(parent);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                   [chosen](const QModelIndex& current) {
                     // Invalid indices, such as a cleared current row, are not passed on.
                     if (current.isValid()) chosen(static_cast<std::size_t>(current.row()));
                   });
  QObject::connect(view, &QTableView::clicked, view, [chosen](const QModelIndex& index) {
    if (index.isValid()) chosen(static_cast<std::size_t>(index.row()));
  });
  return view;
}

}  // namespace kelvara::viewer
