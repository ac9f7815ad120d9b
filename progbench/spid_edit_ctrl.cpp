// Typing and pasting into the masked program-ID field.
#include "progbench/spid_edit_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

CSPIDEditCtrl::CSPIDEditCtrl(QWidget* parent) : QLineEdit(parent) {
  // What the user does through the plain edit's own handling (its context menu's paste, say)
  // is a change too.
  connect(this, &QLineEdit::textEdited, this, &CSPIDEditCtrl::Change);
}

void CSPIDEditCtrl::Configure(int maxLength, bool hexadecimal, const std::string& separators,
                              const int* fixedPositions, int fixedCount) {
  m_maxLength = maxLength;
  m_hexadecimal = hexadecimal;
  m_separators = separators;
  m_fixedPositions = fixedPositions;
  // A null table forces the count to 0, so IsMasked is false and IsFixedPosition has nothing to
  // read. The table itself is not copied and must outlive the control.
  m_fixedCount = fixedPositions ? fixedCount : 0;
  setMaxLength(maxLength);
}

bool CSPIDEditCtrl::IsFixedPosition(int position) const {
  for (int i = 0; i < m_fixedCount; ++i)
    if (m_fixedPositions[i] == position)
      return true;
  return false;
}

void CSPIDEditCtrl::SetWindowText(const QString& text) {
  // Returning on equal text stops a handler of Change that writes the same text back from starting
  // an endless round.
  if (text == this->text())
    return;
  setText(text);
  setCursorPosition(0);
  // setText does not raise textEdited, so a change made by the program has to be announced here.
  emit Change();
}

std::string CSPIDEditCtrl::ReadClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdString() : std::string();
}

bool CSPIDEditCtrl::IsDigit(QChar c) const {
  if (c >= '0' && c <= '9')
    return true;
  return m_hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

void CSPIDEditCtrl::keyPressEvent(QKeyEvent* event) {
  if (!IsMasked()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int key = event->key();
  if (control && key == Qt::Key_C) {
    QLineEdit::keyPressEvent(event); // copying works
    return;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
    return; // the text never shortens
  if (control && key == Qt::Key_V) {
    OnChar(QString::fromStdString(ReadClipboardText()));
    return;
  }
  const QString text = event->text();
  // With Ctrl held the event's text may be a control character or empty, so the key decides. Ctrl
  // with a letter counts as typing and ends in the beep below, which keeps cut and undo from
  // reaching the plain edit.
  const bool typed = control ? (key >= Qt::Key_A && key <= Qt::Key_Z) : !text.isEmpty();
  if (!typed || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
      key == Qt::Key_Tab) {
    QLineEdit::keyPressEvent(event); // moving the caret, and the dialog's own keys
    return;
  }
  if (control || text.size() != 1 || !IsDigit(text[0])) {
    QApplication::beep();
    return;
  }
  OnChar(text);
}

void CSPIDEditCtrl::OnChar(const QString& input) {
  // A selection is not removed; overwriting simply begins at its start.
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  QString text = this->text();
  for (QChar c : input) {
    if (!IsDigit(c))
      continue; // colons and anything else in a pasted text
    if (IsFixedPosition(start))
      ++start;
    // Characters are replaced and not inserted, and digits past the end are dropped. With position
    // 2 fixed, "12" entered at position 1 of "90:00" gives "91:20".
    if (start < m_maxLength && start < text.size())
      text[start++] = c;
  }
  if (IsFixedPosition(start))
    ++start;
  SetWindowText(text);
  // SetWindowText sends the caret to the start when the text changes, so it is put back
  // afterwards, already past a colon.
  setCursorPosition(start);
  deselect();
}
