#pragma once
// The About box: product, version and how to reach the maker.

#include <QDialog>

namespace tessary {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* owner);
};

}  // namespace tessary
