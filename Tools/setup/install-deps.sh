#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: packages already present are skipped; `apt-get update` runs at most once.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git python3
  # the sanitized build with the libFuzzer targets (clang, linked by lld) and the formatting check
  # (one pinned clang-format release)
  clang lld clang-format-14
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark baselines only (the engine never links them)
  libtbb-dev libmimalloc-dev
  # engine libraries
  zlib1g-dev liblz4-dev lzma-dev liblzma-dev libsparsehash-dev libgc-dev libsqlite3-dev
  # MD5 of the hardware statistics report (libcrypto)
  libssl-dev
  # portable SIMD intrinsics for the vector kernels
  libsimde-dev
  # image resampling, ASTC decoding, PNG and JPEG
  libstb-dev libastcenc-dev libpng-dev libjpeg62-turbo-dev
  # the ASTC encoder that makes the texture decoder fuzz target's ASTC seeds (Runtime/Textures/make-decoder-seeds.py)
  astcenc
  # OpenGL ES through EGL, rendered headless by Mesa's software driver (llvmpipe)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # the display's window on X11 (Xlib headers); the display tests run under a virtual X server
  libx11-dev xvfb
  # web requests (libcurl over OpenSSL, the system CA store); their tests run a Python loopback
  # server and make a self-signed certificate with openssl
  libcurl4-openssl-dev ca-certificates python3 openssl
  # text: glyphs rasterised by FreeType, fonts found through fontconfig, free fonts for the
  # built-in default font and the test fixtures
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  # the map: capabilities documents (XML), place lists (JSON), projections, the offline tile
  # database and its command-line tool for fixtures
  libpugixml-dev nlohmann-json3-dev libproj-dev proj-data sqlite3
  # the offline map's land, water and borders, drawn at data-build time from the GSHHG shorelines
  # and the country tables by GMT, whose pictures ghostscript rasterises
  gmt gmt-gshhg-low gmt-dcw ghostscript
  # window tests (another client destroys the player's window) and the load for the repeat runs
  xdotool stress-ng
  # physics: rigid bodies, cooking, vehicles and cloth (Bullet); 2D physics (Box2D)
  libbullet-dev libbox2d-dev
  # audio: decoding (libsndfile, libmpg123) and output (SDL2; its dummy driver where no device is)
  libsdl2-dev libsndfile1-dev libmpg123-dev
  # networking: reliable and sequenced UDP messages
  libenet-dev
  # video: demuxing, decoding and scaling; the ffmpeg command makes the tests' short clips
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  # the Metal-shaped device over Vulkan (Mesa's lavapipe) with shaders compiled to SPIR-V
  libvulkan-dev mesa-vulkan-drivers libshaderc-dev glslang-dev glslang-tools spirv-tools
  # notifications through the desktop's notification service; dbus-run-session (dbus-daemon) gives
  # the notification test a session bus of its own
  libnotify-dev dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
