#pragma once
// The tables of the viewer's panels whose rows lead to a place on the map (the findings of the
// checks, the comparison with the registry map): read only, one row chosen at a time.
#include <QTableView>
#include <cstddef>
#include <functional>

class QAbstractItemModel;

namespace kelvara::viewer {

// A table over model, a child of parent: rows of one line without numbers, columns the user
// may widen. chosen hears of a row made current, and again of a click on the row already
// current (the map may have moved away since it was chosen).
QTableView* make_row_table(QWidget* parent, QAbstractItemModel* model,
                           const std::function<void(std::size_t)>& chosen);

}  // namespace kelvara::viewer
