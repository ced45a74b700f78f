#!/usr/bin/env bash
# Renders the raster media of the pages from our hand-written artwork:
#   ui/assets/orvane-logo.png      the app mark at 180x180, from app-icon.svg
#   ui/assets/launch-dark.webm     the launch animation on the dark theme
#   ui/assets/launch-light.webm    the launch animation on the light theme
# A developer tool, not part of the build or the tests: run it after changing
# the artwork and commit the results. Each animation frame is an SVG written
# by awk and rasterised by rsvg-convert; ffmpeg encodes the frames as VP9
# without an audio track. Bit-exact settings make a rerun produce the same
# bytes, so running it again changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly assets=ui/assets
readonly width=800 height=484 fps=30 frame_count=78   # 2.6 s, the splash window's size

ensure_tools() {
  local missing=()
  command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)
  command -v ffmpeg >/dev/null || missing+=(ffmpeg)
  if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

render_logo() {
  local out=$1
  rsvg-convert --width 180 --height 180 "$assets/app-icon.svg" --output "$out"
}

# Writes frame_000.svg ... into $2 for the theme $1 ("dark" or "light").
write_frames() {
  local theme=$1 dir=$2
  awk -v theme="$theme" -v dir="$dir" -v W="$width" -v H="$height" \
      -v fps="$fps" -v frames="$frame_count" '
    function clamp(x) { return x < 0 ? 0 : (x > 1 ? 1 : x) }
    function progress(t, start, span) { return clamp((t - start) / span) }
    function ease_out(x) { return 1 - (1 - x) ^ 3 }
    function ease_out_back(x) { return 1 + 2.70158 * (x - 1) ^ 3 + 1.70158 * (x - 1) ^ 2 }
    function rad(deg) { return deg * 3.14159265358979 / 180 }
    function px(deg, r) { return sprintf("%.2f", CX + r * cos(rad(deg))) }
    function py(deg, r) { return sprintf("%.2f", CY + r * sin(rad(deg))) }

    BEGIN {
      # The mark sits right of centre so the page text on the left stays on a calm field.
      CX = 600; CY = 200; R = 86; STROKE = 30
      ARC = 2 * 3.14159265358979 * R * 280 / 360   # the ring spans 280 degrees
      if (theme == "dark") {
        base = "#111114"; glow_a = "#3A3FB0"; glow_a_alpha = 0.34
        glow_b = "#138C80"; glow_b_alpha = 0.22; grid = "#FFFFFF"; grid_alpha = 0.06
        ring_from = "#2AB3A4"; ring_to = "#6A6CF0"; tile = "#6A6CF0"
        line = "#9AA3FF"; line_alpha = 0.22
      } else {
        base = "#EAF0F7"; glow_a = "#FFFFFF"; glow_a_alpha = 0.85
        glow_b = "#B9E4DF"; glow_b_alpha = 0.55; grid = "#3D4BB8"; grid_alpha = 0.07
        ring_from = "#17968A"; ring_to = "#5055DC"; tile = "#5055DC"
        line = "#5055DC"; line_alpha = 0.22
      }
      for (f = 0; f < frames; f++) write_frame(f, f / fps)
    }

    function write_frame(f, t,    out, glow, draw, spin, pop, ripple, orbit, cell, i, j, x, y, d, a) {
      out = sprintf("%s/frame_%03d.svg", dir, f)
      glow = ease_out(progress(t, 0, 0.9))
      draw = ease_out(progress(t, 0.25, 1.1))
      spin = -40 * (1 - draw)
      pop = progress(t, 1.05, 0.5)
      ripple = progress(t, 1.45, 1.0)
      orbit = ease_out(progress(t, 0.5, 1.4))

      printf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", W, H, W, H) > out
      printf("<defs>\n") > out
      printf("<radialGradient id=\"ga\" cx=\"%d\" cy=\"%d\" r=\"360\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"0\" stop-color=\"%s\" stop-opacity=\"%.3f\"/><stop offset=\"1\" stop-color=\"%s\" stop-opacity=\"0\"/></radialGradient>\n", CX, CY, glow_a, glow_a_alpha * glow, glow_a) > out
      printf("<radialGradient id=\"gb\" cx=\"720\" cy=\"470\" r=\"320\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"0\" stop-color=\"%s\" stop-opacity=\"%.3f\"/><stop offset=\"1\" stop-color=\"%s\" stop-opacity=\"0\"/></radialGradient>\n", glow_b, glow_b_alpha * glow, glow_b) > out
      printf("<linearGradient id=\"ring\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></linearGradient>\n", CX - R, CY + R, CX + R, CY - R, ring_from, ring_to) > out
      printf("</defs>\n") > out
      printf("<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", W, H, base) > out
      printf("<rect width=\"%d\" height=\"%d\" fill=\"url(#ga)\"/>\n", W, H) > out
      printf("<rect width=\"%d\" height=\"%d\" fill=\"url(#gb)\"/>\n", W, H) > out

      # A faint calendar grid around the mark, revealed outward from its centre.
      printf("<g fill=\"%s\">\n", grid) > out
      for (i = -5; i <= 5; i++) {
        for (j = -4; j <= 4; j++) {
          x = CX + i * 36; y = CY + j * 36
          d = sqrt((x - CX) ^ 2 + (y - CY) ^ 2)
          cell = ease_out(progress(t, 0.2 + d / 600, 0.6)) * clamp(1.15 - d / 210)
          if (cell > 0)
            printf("<rect x=\"%d\" y=\"%d\" width=\"24\" height=\"24\" rx=\"6\" opacity=\"%.3f\"/>\n", x - 12, y - 12, grid_alpha * cell) > out
        }
      }
      printf("</g>\n") > out

      # A thin orbit that closes around the ring.
      if (orbit > 0)
        printf("<circle cx=\"%d\" cy=\"%d\" r=\"150\" fill=\"none\" stroke=\"%s\" stroke-opacity=\"%.3f\" stroke-width=\"1.5\" stroke-dasharray=\"%.2f 1000\" transform=\"rotate(-135 %d %d)\"/>\n", CX, CY, line, line_alpha, 2 * 3.14159265358979 * 150 * orbit, CX, CY) > out

      # One soft ripple once the calendar page has landed.
      if (ripple > 0 && ripple < 1)
        printf("<circle cx=\"%d\" cy=\"%d\" r=\"%.2f\" fill=\"none\" stroke=\"%s\" stroke-opacity=\"%.3f\" stroke-width=\"%.2f\"/>\n", CX, CY, R + 110 * ease_out(ripple), line, 0.5 * (1 - ripple), 3 * (1 - ripple) + 0.5) > out

      # The open ring draws itself clockwise while turning into place.
      if (draw > 0)
        printf("<path d=\"M%s %sA%d %d 0 1 1 %s %s\" transform=\"rotate(%.2f %d %d)\" fill=\"none\" stroke=\"url(#ring)\" stroke-width=\"%d\" stroke-linecap=\"round\" stroke-dasharray=\"%.2f %.2f\"/>\n", px(-5, R), py(-5, R), R, R, px(-85, R), py(-85, R), spin, CX, CY, STROKE, ARC * draw, ARC + 100) > out

      # The calendar page settles into the ring gap.
      if (pop > 0) {
        a = ease_out_back(pop)
        printf("<g transform=\"translate(%s %s) scale(%.3f)\" opacity=\"%.3f\">\n", px(-45, R + 12), py(-45, R + 12), a, clamp(pop * 3)) > out
        printf("<rect x=\"-31\" y=\"-29\" width=\"62\" height=\"58\" rx=\"14\" fill=\"%s\"/>\n", tile) > out
        printf("<rect x=\"-31\" y=\"-15\" width=\"62\" height=\"6\" fill=\"#FFFFFF\"/>\n") > out
        for (j = 0; j < 2; j++)
          for (i = 0; i < 3; i++)
            printf("<rect x=\"%d\" y=\"%d\" width=\"8\" height=\"7\" rx=\"2\" fill=\"#FFFFFF\" opacity=\"0.8\"/>\n", -19 + i * 15, 0 + j * 12) > out
        printf("</g>\n") > out
      }
      printf("</svg>\n") > out
      close(out)
    }
  '
}

render_frames() {
  local dir=$1 svg
  for svg in "$dir"/frame_*.svg; do
    rsvg-convert --width "$width" --height "$height" "$svg" --output "${svg%.svg}.png"
  done
}

encode_video() {
  local dir=$1 out=$2
  ffmpeg -loglevel error -y -framerate "$fps" -i "$dir/frame_%03d.png" \
    -vf "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p" \
    -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv \
    -c:v libvpx-vp9 -crf 30 -b:v 0 -deadline good -cpu-used 1 -row-mt 0 -threads 1 \
    -an -fflags +bitexact -flags:v +bitexact -map_metadata -1 \
    -f webm "$out"
}

main() {
  ensure_tools
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT

  # Everything is made in the scratch folder first, so an interrupted run
  # leaves the committed files as they were.
  render_logo "$work/orvane-logo.png"
  local theme
  for theme in dark light; do
    mkdir "$work/$theme"
    write_frames "$theme" "$work/$theme"
    render_frames "$work/$theme"
    encode_video "$work/$theme" "$work/launch-$theme.webm"
  done
  mv "$work/orvane-logo.png" "$work/launch-dark.webm" "$work/launch-light.webm" "$assets/"
  echo "Wrote $assets/orvane-logo.png, $assets/launch-dark.webm and $assets/launch-light.webm"
}

main "$@"
