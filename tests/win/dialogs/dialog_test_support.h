#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>

// The control of a dialog built from a template, by its id.
template <typename T>
T* control(const QWidget& dialog, int id) {
  T* found = dialog.findChild<T*>(QStringLiteral("control_%1").arg(id));
  if (!found) qFatal("no control %d", id);
  return found;
}

// A click near the left end, where a check box or radio button always reacts.
inline void click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

inline void type_into(QLineEdit* field, const QString& text) {
  field->selectAll();
  field->del();
  QTest::keyClicks(field, text);
}

// Whether some pixel of `area` in `image` is close to `colour`: what a user
// can see of a frame or an indicator drawn in it.
inline bool shows_colour(const QImage& image, const QRect& area, const QColor& colour) {
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                           std::abs(pixel.blue() - colour.blue());
      if (distance < 96) return true;
    }
  }
  return false;
}

// The frame of a field: the two outermost rows and columns of its picture.
inline bool frame_shows_colour(const QImage& image, const QColor& colour) {
  const QRect all = image.rect();
  return shows_colour(image, QRect(0, 0, all.width(), 2), colour) &&
         shows_colour(image, QRect(0, all.height() - 2, all.width(), 2), colour) &&
         shows_colour(image, QRect(0, 0, 2, all.height()), colour) &&
         shows_colour(image, QRect(all.width() - 2, 0, 2, all.height()), colour);
}
