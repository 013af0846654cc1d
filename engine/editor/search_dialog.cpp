/*
 * Builds the search prompt as a fixed-size tool window whose children sit at absolute pixel
 * positions: a label and text field on the left, Search and Cancel stacked on the right. Search
 * accepts the dialog and Cancel rejects it, so a caller reads Edit1's text only after acceptance.
 */
#include "engine/editor/search_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv::editor {

TfsSynMemoSearch::TfsSynMemoSearch(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("TfsSynMemoSearch");
  setWindowTitle("Search");
  setFont(QFont("Tahoma", 8));
  // The fixed 243 by 50 size is sized to the child rectangles set below at this 8-point font.
  setFixedSize(243, 50);
  label1_ = new QLabel("Text to find", this);
  label1_->setGeometry(8, 4, 140, 16);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setGeometry(8, 22, 145, 22);
  search_ = new QPushButton("Search", this);
  search_->setObjectName("Search");
  search_->setGeometry(162, 2, 75, 22);
  search_->setDefault(true);  // Enter anywhere accepts
  button1_ = new QPushButton("Cancel", this);
  button1_->setObjectName("Button1");
  button1_->setGeometry(162, 26, 75, 22);
  connect(search_, &QPushButton::clicked, this, &QDialog::accept);
  connect(button1_, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
  // The text field takes focus so typing goes straight into it when the dialog appears.
  edit1_->setFocus();
}

}  // namespace kv::editor
