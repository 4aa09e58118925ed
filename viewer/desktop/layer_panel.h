#pragma once
// The layer list 「レイヤー」: a check box a layer (the survey, and the registry map's parcels,
// lots, boundary points and sheets) that shows or hides it on the map. The map's boxes are
// enabled only while a map is shown.
#include <QDockWidget>

class QCheckBox;

namespace kelvara::viewer {

struct MapOptions;

class LayerPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit LayerPanel(QWidget* parent = nullptr);

  // Writes the boxes' states into the map's options.
  void apply(MapOptions& options) const;
  void set_map_shown(bool shown);

  // The box of a layer by its caption (測量, 地図の筆, 地番, 筆界点, 図郭), for tests.
  QCheckBox* box(const QString& caption) const;

 signals:
  void changed();

 private:
  QCheckBox* survey_ = nullptr;
  QCheckBox* parcels_ = nullptr;
  QCheckBox* lots_ = nullptr;
  QCheckBox* points_ = nullptr;
  QCheckBox* sheets_ = nullptr;
};

}  // namespace kelvara::viewer
