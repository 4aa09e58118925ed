#pragma once
// File > エクスポート's settings: the format (GeoPackage, shapefiles, GeoJSON, DXF), the zone of
// the plane rectangular system (系 1 to 19, or none) and the datum. A request that cannot be
// carried out (GeoJSON without a zone) is refused at OK with the export's own message, and the
// dialog stays open to mend it; the file is chosen afterwards.
#include <QDialog>

#include "gis_export/gis_export.h"
#include "platform/services.h"

class QComboBox;
class QLabel;

namespace kelvara::viewer {

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // start: the format, zone and datum chosen last (its path is not used).
  ExportDialog(const GisRequest& start, MessageBox& messages, QWidget* parent = nullptr);

  // The format, zone and datum as set; the path is left empty for the file choice.
  GisRequest request() const;

  void accept() override;

 private:
  void update_hint();

  MessageBox& messages_;
  QComboBox* format_ = nullptr;
  QComboBox* zone_ = nullptr;
  QComboBox* datum_ = nullptr;
  QLabel* hint_ = nullptr;
};

}  // namespace kelvara::viewer
