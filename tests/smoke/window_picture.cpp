// Keeps a picture of an X11 window as it is on the screen (PNG).
//
//   orvane-smoke-window-picture <window id> <file.png>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <window id> <file.png>\n", argv[0]);
    return 2;
  }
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
