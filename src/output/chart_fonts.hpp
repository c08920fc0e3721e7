#pragma once

// The chart is drawn with the two Noto Sans JP faces stored in the program and nothing else: the
// machine's fonts differ from one computer to the next, and the output must not.

namespace harvo::output {

// While alive, text drawn on this thread uses a font map that knows only our two faces. The
// thread's previous default font map (the window's own text uses it) comes back at the end.
class ChartFontScope {
 public:
  ChartFontScope();
  ~ChartFontScope();
  ChartFontScope(const ChartFontScope&) = delete;
  ChartFontScope& operator=(const ChartFontScope&) = delete;
  // False when the faces could not be given to the font library.
  bool ok() const { return ok_; }

 private:
  void* previous_ = nullptr;
  void* ours_ = nullptr;
  bool ok_ = false;
};

}  // namespace harvo::output
