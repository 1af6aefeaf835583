#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "win/dialogs/colours.h"

// Stands in for the shell's message boxes: records each text and its owner.
struct StopBoxRecorder {
  QStringList texts;
  std::vector<QWidget*> owners;

  fretwright::win::ShowStopBox box() {
    return [this](QWidget* owner, const QString& text) {
      owners.push_back(owner);
      texts.push_back(text);
    };
  }
};
