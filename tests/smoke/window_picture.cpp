// Keeps a picture of an X11 window as it is on the screen (PNG), and tells
// whether two such pictures differ inside a box.
//
//   orvane-smoke-window-picture <window id> <file.png>
//   orvane-smoke-window-picture --compare <before.png> <after.png> <x> <y> <width> <height>
//
// --compare prints "<changed> <painted before> <painted after>": how many
// pixels of the box differ between the two pictures (beyond a little noise),
// and for each picture 1 when the box holds more than one colour (a window
// the page has not painted yet is one flat colour), else 0.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A channel may move this much between two pictures of the same drawing.
constexpr int kNoise = 8;

bool read_number(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0;
}

const guchar* pixel(GdkPixbuf* picture, long x, long y) {
  return gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
         x * gdk_pixbuf_get_n_channels(picture);
}

bool painted(GdkPixbuf* picture, long left, long top, long width, long height) {
  const guchar* first = pixel(picture, left, top);
  for (long y = top; y < top + height; ++y) {
    for (long x = left; x < left + width; ++x) {
      if (std::memcmp(pixel(picture, x, y), first, 3) != 0) return true;
    }
  }
  return false;
}

int compare(char** argv) {
  long box[4];
  for (int i = 0; i < 4; ++i) {
    if (!read_number(argv[4 + i], box[i])) {
      std::fprintf(stderr, "not a box coordinate: %s\n", argv[4 + i]);
      return 2;
    }
  }
  const auto [left, top, width, height] = box;
  GdkPixbuf* pictures[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    GError* error = nullptr;
    pictures[i] = gdk_pixbuf_new_from_file(argv[2 + i], &error);
    if (pictures[i] == nullptr) {
      std::fprintf(stderr, "could not read %s: %s\n", argv[2 + i], error->message);
      g_error_free(error);
      return 1;
    }
    if (gdk_pixbuf_get_width(pictures[i]) < left + width ||
        gdk_pixbuf_get_height(pictures[i]) < top + height || gdk_pixbuf_get_n_channels(pictures[i]) < 3 ||
        gdk_pixbuf_get_bits_per_sample(pictures[i]) != 8) {
      std::fprintf(stderr, "%s does not hold the box\n", argv[2 + i]);
      return 1;
    }
  }
  long changed = 0;
  for (long y = top; y < top + height; ++y) {
    for (long x = left; x < left + width; ++x) {
      const guchar* before = pixel(pictures[0], x, y);
      const guchar* after = pixel(pictures[1], x, y);
      for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(before[channel] - after[channel]) > kNoise) {
          ++changed;
          break;
        }
      }
    }
  }
  std::printf("%ld %d %d\n", changed, painted(pictures[0], left, top, width, height) ? 1 : 0,
              painted(pictures[1], left, top, width, height) ? 1 : 0);
  g_object_unref(pictures[0]);
  g_object_unref(pictures[1]);
  return 0;
}

int keep_picture(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "not a window id: %s\n", argv[1]);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), id);
  if (window == nullptr) {
    std::fprintf(stderr, "no window %s\n", argv[1]);
    return 1;
  }
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                  gdk_window_get_height(window));
  g_object_unref(window);
  if (picture == nullptr) {
    std::fprintf(stderr, "could not read window %s\n", argv[1]);
    return 1;
  }
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(picture, argv[2], "png", &error, nullptr);
  g_object_unref(picture);
  if (!saved) {
    std::fprintf(stderr, "could not write %s: %s\n", argv[2], error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "--compare") == 0) return compare(argv);
  if (argc == 3) return keep_picture(argc, argv);
  std::fprintf(stderr,
               "usage: %s <window id> <file.png>\n"
               "       %s --compare <before.png> <after.png> <x> <y> <width> <height>\n",
               argv[0], argv[0]);
  return 2;
}
