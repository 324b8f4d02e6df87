#pragma once
// "Metro Blue", the setup's look: flat white pages, a blue frame and flat blue buttons. A Qt style
// sheet of our own over the Fusion style; it changes only how the window looks.

class QApplication;

namespace tessary {

inline constexpr const char* kMetroBlueStyle = "Metro Blue";

// Applies the look named `name` to the whole application; false (and nothing changed) for a name
// the setup does not carry.
bool fnApplyStyle(QApplication& application, const char* name);

}  // namespace tessary
