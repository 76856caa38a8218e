// Starts a program on the X display and watches the screen until it has settled: prints the
// milliseconds from the start to the first screen that already looks like the settled one
// (at most `--tolerance` of the sampled pixels differ, so a blinking caret does not count),
// and saves the settled screen as a PNG for a person to look at.
//
//   qm-paint-watch --settle-ms 8000 --png shot.png -- program args...
//
// Output: one line "painted_ms N" (or "painted_ms none" when the screen never changed); the
// program's own output goes to standard error.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStep = 4;  // every 4th pixel of every 4th row is compared

struct Frame {
  double ms;
  std::vector<std::uint32_t> samples;
};

std::vector<std::uint32_t> sample(XImage* image) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(image->width / kStep + 1) * static_cast<std::size_t>(image->height / kStep + 1));
  for (int y = 0; y < image->height; y += kStep)
    for (int x = 0; x < image->width; x += kStep) out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  return out;
}

double differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return a.empty() ? 0 : static_cast<double>(n) / static_cast<double>(a.size());
}

bool save_png(XImage* image, const char* path) {
  std::vector<guchar> rgb(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 3);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      guchar* o =
          &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x)) *
               3];
      o[0] = static_cast<guchar>((p & image->red_mask) >> 16);
      o[1] = static_cast<guchar>((p & image->green_mask) >> 8);
      o[2] = static_cast<guchar>(p & image->blue_mask);
    }
  GdkPixbuf* pb = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, image->width, image->height,
                                           image->width * 3, nullptr, nullptr);
  bool ok = gdk_pixbuf_save(pb, path, "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  long settle_ms = 8000;
  double tolerance = 0.005;
  const char* png = nullptr;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--settle-ms") && i + 1 < argc)
      settle_ms = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--tolerance") && i + 1 < argc)
      tolerance = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      return std::fprintf(stderr, "usage: qm-paint-watch [--settle-ms N] [--tolerance F] [--png FILE] -- program...\n"),
             2;
  }
  if (i + 1 >= argc) return std::fprintf(stderr, "qm-paint-watch: no program\n"), 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::fprintf(stderr, "qm-paint-watch: no X display\n"), 2;
  Window root = DefaultRootWindow(display);
  XWindowAttributes attrs;
  XGetWindowAttributes(display, root, &attrs);
  auto grab = [&] { return XGetImage(display, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap); };

  XImage* first = grab();
  std::vector<Frame> frames{{0, sample(first)}};
  XDestroyImage(first);
  const auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // standard output is this program's answer alone
    execvp(argv[i + 1], argv + i + 1);
    _exit(127);
  }
  auto elapsed = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  XImage* last = nullptr;
  while (elapsed() < static_cast<double>(settle_ms)) {
    if (last) XDestroyImage(last);
    last = grab();
    double at = elapsed();
    auto s = sample(last);
    if (s != frames.back().samples) frames.push_back({at, std::move(s)});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const auto& settled = frames.back().samples;
  std::string painted = "none";
  if (frames.size() > 1)
    for (std::size_t f = 1; f < frames.size(); ++f)
      if (differing(frames[f].samples, settled) <= tolerance) {
        painted = std::to_string(std::lround(frames[f].ms));
        break;
      }
  if (png && last && !save_png(last, png)) std::fprintf(stderr, "qm-paint-watch: cannot write %s\n", png);
  if (last) XDestroyImage(last);
  XCloseDisplay(display);
  std::printf("painted_ms %s\n", painted.c_str());
  return 0;
}
