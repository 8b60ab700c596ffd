#include "form/ui/editor.h"

#include <algorithm>

#include "form/ui/ui.h"

namespace domavex {
void DropTrailingBlanks(Text& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

namespace {

class FieldEditor {
 public:
  FieldEditor(Ui& ui, int column, int row, int width, Text& text, const Completion& complete)
      : ui_(ui),
        column_(column),
        row_(row),
        width_(width),
        text_(text),
        complete_(complete),
        cursor_(column) {}

  void Run() {
    ui_.console.SetTextColour(0);
    ui_.console.SetBackground(7);
    Show();
    while (!over_) {
      ui_.console.PlaceCursor(cursor_ + 1, row_ + 1);
      const uint8_t code = ui_.console.ReadKeyCode();
      if (code == keycode::Enter) {
        End(KeyState::Accept);
      } else if (code >= 32) {
        Type(code);
      } else {
        // An extended key is looked up by its scan code in the same table.
        Control(code == 0 ? ui_.console.ReadKeyCode() : code);
      }
    }
    DropTrailingBlanks(text_);
    ui_.console.SetBackground(3);
    ui_.console.SetTextColour(15);
    Show();
  }

 private:
  int Pos() const { return cursor_ - column_ + 1; }
  int Length() const { return static_cast<int>(text_.size()); }

  void Show() {
    ui_.console.PlaceCursor(column_ + 1, row_ + 1);
    for (int i = 1; i <= width_; ++i) {
      const char shown = i <= Length() ? text_[static_cast<size_t>(i - 1)] : '.';
      ui_.console.WriteText(std::string_view(&shown, 1));
    }
  }

  void End(KeyState state) {
    over_ = true;
    ui_.keyState = state;
  }

  // Overwrites the character at the cursor, or adds one at the end, and
  // moves on.
  void PutAtCursor(char c) {
    const int pos = Pos();
    if (pos > Length()) {
      text_.push_back(c);
    } else {
      text_[static_cast<size_t>(pos - 1)] = c;
    }
    ++cursor_;
  }

  void Type(uint8_t code) {
    const char c = static_cast<char>(code);
    ui_.console.WriteText(std::string_view(&c, 1));
    PutAtCursor(c);
    if (Pos() > width_) End(KeyState::Accept);
  }

  void Control(uint8_t code) {
    const int pos = Pos();
    switch (code) {
      case keycode::Enter:
        return End(KeyState::Accept);
      case keycode::Escape:
        return End(KeyState::Escape);
      case keycode::Backspace:
        if (pos >= 2) {
          text_.erase(static_cast<size_t>(pos - 2), 1);
          --cursor_;
        } else {
          Beep(ui_);
        }
        return Show();
      case scan::Left:
        if (pos >= 2) {
          --cursor_;
        } else {
          Beep(ui_);
        }
        return;
      case scan::Right:
        if (pos <= Length() && pos < width_) {
          ++cursor_;
        } else {
          Beep(ui_);
        }
        return;
      case scan::Ins:
        text_.insert(static_cast<size_t>(pos - 1), 1, ' ');
        if (text_.size() > kTextLimit) text_.pop_back();
        if (Length() > width_) text_.erase(static_cast<size_t>(width_), 1);
        return Show();
      case scan::Del:
        if (pos <= Length()) text_.erase(static_cast<size_t>(pos - 1), 1);
        return Show();
      case keycode::Tab:
        return Complete();
      case scan::Up:
        return End(KeyState::Back);
      case scan::Down:
        return End(KeyState::Next);
      case scan::F1:
        return End(KeyState::Help);
      case scan::F2:
        return End(KeyState::Info);
      case scan::F3:
        return End(KeyState::EndKey);
      case scan::F4:
        return End(KeyState::ListCodes);
      case scan::F5:
        return End(KeyState::PrinterSelect);
      case scan::Paste:
        return Paste(ui_.console.TakePaste());
      default:
        return;  // keys of no use here are ignored, without a beep
    }
  }

  // A paste is typed into this field alone: it never ends the edit, so
  // none of it reaches the next page. Its line ends and other control
  // bytes, and what does not fit, are dropped with one beep.
  void Paste(const Text& pasted) {
    bool dropped = false;
    for (const char c : pasted) {
      const auto code = static_cast<uint8_t>(c);
      if (code < 32 || code == 0x7F || Pos() > width_) {
        dropped = true;
        continue;
      }
      PutAtCursor(c);
    }
    Show();
    // After the text, or on the last cell when the paste filled the field.
    cursor_ = std::min(cursor_, column_ + width_ - 1);
    if (dropped) Beep(ui_);
  }

  // A completion that changes nothing, or none at all, leaves Tab as
  // silent as any other key of no use here.
  void Complete() {
    if (!complete_) return;
    Text typed = text_;
    DropTrailingBlanks(typed);
    if (typed.empty()) return;
    const std::optional<Text> completed = complete_(typed, width_);
    if (!completed || *completed == typed || completed->size() > static_cast<size_t>(width_)) {
      return;
    }
    text_ = *completed;
    Show();
    // After the text, or on the last cell when the text fills the field.
    cursor_ = column_ + std::min(Length(), width_ - 1);
  }

  Ui& ui_;
  const int column_;
  const int row_;
  const int width_;
  Text& text_;
  const Completion& complete_;
  int cursor_;
  bool over_ = false;
};

}  // namespace

void EditField(Ui& ui, int column, int row, int width, Text& text, const Completion& complete) {
  // No field is narrower than one cell, and none wider than a text can
  // be, so that the cursor never stands beyond the text's end.
  width = std::clamp(width, 1, static_cast<int>(kTextLimit));
  FieldEditor(ui, column, row, width, text, complete).Run();
}

void NormaliseInput(Text& text, int minimumLength) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  DropTrailingBlanks(text);
  const auto minimum = static_cast<size_t>(std::min(std::max(minimumLength, 0), 80));
  if (text.size() < minimum) text.insert(0, minimum - text.size(), ' ');
}

}  // namespace domavex
