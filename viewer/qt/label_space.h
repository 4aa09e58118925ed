#pragma once
// Where the labels of a drawing go: each label takes a rectangle of the device, and a label
// whose rectangle is taken already (or leaves the drawing) is left out, so that labels never
// overlap however far the view zooms out. The survey's labels take their room first, the
// registry map's what is left.
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvara::viewer {

// Rectangles of the labels placed so far, in coarse buckets, so that each new label is tested
// only against its neighbours.
class LabelSpace {
 public:
  LabelSpace(const QRectF& area, double bucket) : area_(area), bucket_(std::max(bucket, 1.0)) {
    columns_ = std::max(1, static_cast<int>(std::ceil(area.width() / bucket_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(area.height() / bucket_)));
    cells_.resize(static_cast<std::size_t>(columns_ * rows_));
  }

  // Takes the rectangle when it is free and inside the area.
  bool take(const QRectF& r) {
    if (!area_.contains(r)) return false;
    const int c0 = column(r.left()), c1 = column(r.right());
    const int r0 = row(r.top()), r1 = row(r.bottom());
    for (int y = r0; y <= r1; ++y) {
      for (int x = c0; x <= c1; ++x) {
        for (const QRectF& other : cell(x, y)) {
          if (other.intersects(r)) return false;
        }
      }
    }
    for (int y = r0; y <= r1; ++y) {
      for (int x = c0; x <= c1; ++x) cell(x, y).push_back(r);
    }
    return true;
  }

 private:
  int column(double v) const {
    return std::clamp(static_cast<int>((v - area_.left()) / bucket_), 0, columns_ - 1);
  }
  int row(double v) const {
    return std::clamp(static_cast<int>((v - area_.top()) / bucket_), 0, rows_ - 1);
  }
  std::vector<QRectF>& cell(int x, int y) {
    return cells_[static_cast<std::size_t>(y * columns_ + x)];
  }

  QRectF area_;
  double bucket_;
  int columns_ = 1;
  int rows_ = 1;
  std::vector<std::vector<QRectF>> cells_;
};

}  // namespace kelvara::viewer
