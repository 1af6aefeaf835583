#pragma once
#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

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
