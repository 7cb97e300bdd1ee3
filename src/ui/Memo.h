// TMemo: a plain multi-line edit box for patterns and lists. Tab and Shift+Tab move the
// focus to the next and previous control, as in the other boxes of a form, so no invisible
// TAB slips into a pattern; Ctrl+Tab types a TAB where one is really wanted.
//
//   auto* memo = new TMemo(form);   // no wrapping, both scroll bars
#pragma once

#include <QKeyEvent>
#include <QPlainTextEdit>

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier) &&
        !isReadOnly()) {
      insertPlainText(QStringLiteral("\t"));
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};
