// The headless backend's dialogs: scripts act as the user, plain file dialogs take scripted
// answers, and every dialog shown is recorded.
#include "platform/headless/dialog_user.h"

#include <algorithm>

namespace platform {

// ---- the backend as presenter ----------------------------------------------------------------

void HeadlessBackend::dialog_opened(HWND dialog) {
  // A handle the dialogs layer cannot describe is not recorded; a new record starts with left_open
  // false.
  dialogs::DialogInfo info;
  if (!dialogs::dialog_info(dialog, &info)) return;
  dialogs_shown.push_back({info.template_id, info.caption, info.owner, false});
}

// Forgetting the handle lets a later dialog that gets the same handle value take a script of its
// own.
void HeadlessBackend::dialog_closed(HWND dialog) { scripted_.erase(dialog); }

bool HeadlessBackend::dialog_idle(HWND dialog) {
  // Only the first idle call for each handle takes a script; later calls go straight to the base
  // Presenter.
  if (!scripted_.count(dialog)) {
    scripted_.insert(dialog);
    if (!dialog_scripts.empty()) {
      // The script is popped before it runs, so a dialog opened from inside it takes the next
      // script.
      DialogScript script = std::move(dialog_scripts.front());
      dialog_scripts.pop_front();
      DialogUser user(*this, dialog);
      script(user);
      // The script ended the dialog, so it is neither marked left open nor handed to the base idle
      // handling.
      if (!user.open()) return true;
    }
    dialogs::DialogInfo info;
    if (dialogs::dialog_info(dialog, &info)) {
      // The match is by template id from the newest record back, so with two open dialogs of one
      // template the latest record is marked.
      for (auto it = dialogs_shown.rbegin(); it != dialogs_shown.rend(); ++it)
        if (it->template_id == info.template_id) {
          it->left_open = true;
          break;
        }
    }
  }
  return Presenter::dialog_idle(dialog);
}

// The request is kept even when it is cancelled; an empty queue or an empty path both answer
// false.
bool HeadlessBackend::choose_file(const dialogs::FileRequest& request, dialogs::FileAnswer* answer) {
  file_requests.push_back(request);
  if (file_answers.empty()) return false;
  std::string path = std::move(file_answers.front());
  file_answers.pop_front();
  if (path.empty()) return false;
  answer->path = path;
  // The filter index is passed back unchanged from the request.
  answer->filter_index = request.filter_index;
  return true;
}

void HeadlessBackend::advance_in_dialog(HWND dialog, std::uint32_t ms) {
  std::uint32_t target = now_ + ms;
  auto open = [dialog] {
    dialogs::DialogInfo info;
    return dialogs::dialog_info(dialog, &info) && !info.ended;
  };
  for (;;) {
    dialogs::pump_dialog(dialog);
    // A pump can end the dialog, and then no more time passes.
    if (!open()) return;
    std::uint32_t due = next_timer_due();
    // With now_ 1000 and ms 50 the target is 1050; a timer due at 1020 makes the step 1020, and on
    // the next turn a timer due at 1100 makes it 1050 and the loop returns. The signed difference
    // keeps this right when the 32-bit clock wraps.
    std::uint32_t step =
        (due == UINT32_MAX || static_cast<std::int32_t>(due - target) > 0) ? target : due;
    if (static_cast<std::int32_t>(step - now_) < 0) step = now_;
    move_clock(step);
    dialogs::pump_dialog(dialog);
    if (step == target) return;
  }
}

// ---- the scripted user ---------------------------------------------------------------------------

int DialogUser::template_id() const {
  dialogs::DialogInfo info;
  return dialogs::dialog_info(dialog_, &info) ? info.template_id : 0;
}

std::string DialogUser::caption() const {
  dialogs::DialogInfo info;
  return dialogs::dialog_info(dialog_, &info) ? info.caption : std::string();
}

bool DialogUser::open() const {
  dialogs::DialogInfo info;
  return dialogs::dialog_info(dialog_, &info) && !info.ended;
}

dialogs::Control* DialogUser::control(int id) const {
  // A missing control is logged in script_errors with the dialog's template id and callers then do
  // nothing, so the script runs on.
  dialogs::Control* c = dialogs::control_of(GetDlgItem(dialog_, id));
  if (!c)
    backend_.script_errors.push_back("dialog " + std::to_string(template_id()) + " has no control " +
                                     std::to_string(id));
  return c;
}

std::string DialogUser::text(int id) const {
  dialogs::Control* c = control(id);
  return c ? c->text : std::string();
}

bool DialogUser::checked(int id) const {
  dialogs::Control* c = control(id);
  return c && c->check == BST_CHECKED;
}

// Going through control first logs a missing id; focused uses item alone, so a missing id there is
// not logged.
bool DialogUser::visible(int id) const { return control(id) && IsWindowVisible(item(id)); }

bool DialogUser::enabled(int id) const { return control(id) && dialogs::window_enabled(item(id)); }

bool DialogUser::focused(int id) const { return item(id) && GetFocus() == item(id); }

std::vector<std::string> DialogUser::items(int id) const {
  std::vector<std::string> out;
  if (dialogs::Control* c = control(id))
    for (const auto& i : c->list.items()) out.push_back(i.text);
  return out;
}

std::vector<int> DialogUser::selection(int id) const {
  dialogs::Control* c = control(id);
  return c ? c->list.selected_items() : std::vector<int>();
}

int DialogUser::caret(int id) const {
  dialogs::Control* c = control(id);
  return c ? c->list.caret() : -1;
}

int DialogUser::current(int id) const {
  dialogs::Control* c = control(id);
  return c ? c->list.current() : -1;
}

// Runs what the last action caused before the action returns.
void DialogUser::pump() { dialogs::pump_dialog(dialog_); }

void DialogUser::click(int id) {
  if (!control(id)) return;
  dialogs::user_click(item(id));
  pump();
}

void DialogUser::type(int id, const std::string& text) {
  if (!control(id)) return;
  dialogs::user_set_text(item(id), text);
  pump();
}

void DialogUser::click_item(int id, int index) {
  dialogs::Control* c = control(id);
  if (!c) return;
  // A line past the end is logged but still passed to the click.
  if (!c->list.valid(index))
    backend_.script_errors.push_back("control " + std::to_string(id) + " has no line " + std::to_string(index));
  dialogs::user_click_item(item(id), index);
  pump();
}

void DialogUser::double_click_item(int id, int index) {
  click_item(id, index);
  // Stops if the first click ended the dialog or its control is gone.
  if (!open() || !control(id)) return;
  dialogs::user_double_click_item(item(id));
  pump();
}

void DialogUser::choose(int id, int index) {
  dialogs::Control* c = control(id);
  if (!c) return;
  if (!c->list.valid(index))
    backend_.script_errors.push_back("control " + std::to_string(id) + " has no line " + std::to_string(index));
  // Each stage pumps and stops once the dialog has ended, so later stages never act on an ended
  // dialog.
  dialogs::user_drop(item(id), true);
  pump();
  if (!open()) return;
  dialogs::user_choose(item(id), index);
  pump();
  if (!open()) return;
  dialogs::user_drop(item(id), false);
  pump();
}

void DialogUser::focus(int id) {
  if (!control(id)) return;
  dialogs::user_focus(item(id));
  pump();
}

void DialogUser::enter() {
  dialogs::user_enter(dialog_);
  pump();
}

void DialogUser::escape() {
  dialogs::user_escape(dialog_);
  pump();
}

void DialogUser::close() {
  dialogs::user_close(dialog_);
  pump();
}

// Timers and messages run with the dialog open, and the wait ends early if it closes.
void DialogUser::wait(std::uint32_t ms) { backend_.advance_in_dialog(dialog_, ms); }

}  // namespace platform
