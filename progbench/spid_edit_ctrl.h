// The edit control of the calculator's number fields, and the masked overwrite editor of its
// program-ID field.
#pragma once
#include <QLineEdit>

#include <string>

/// Configured with fixed positions (the program-ID field) the control is a masked overwrite
/// editor: only digits can be typed, each replaces the character under the caret, the colons
/// are stepped over and the text keeps its length. Without them it is a plain edit.
class CSPIDEditCtrl : public QLineEdit {
  Q_OBJECT
public:
  explicit CSPIDEditCtrl(QWidget* parent = nullptr);

  void Configure(int maxLength, bool hexadecimal, const std::string& separators,
                 const int* fixedPositions, int fixedCount);
  /// True when the caret steps over this position (false with no table).
  bool IsFixedPosition(int position) const;
  bool IsMasked() const { return m_fixedCount > 0; }
  /// Replaces the whole text as a program does: the caret goes to the start, and Change follows
  /// when the text is another.
  void SetWindowText(const QString& text);

  /// The clipboard's text, "" when it holds none.
  static std::string ReadClipboardText();

signals:
  /// The text changed, by the user or by SetWindowText.
  void Change();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool IsDigit(QChar c) const;
  void OnChar(const QString& input);

  int m_maxLength = 32767;
  bool m_hexadecimal = false;
  std::string m_separators;
  const int* m_fixedPositions = nullptr; // not owned: the caller's static table
  int m_fixedCount = 0;
};
