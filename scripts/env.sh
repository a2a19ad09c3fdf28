# Sourced by the run and test scripts.
# Chromium refuses to start its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Keep the web engine quiet on machines without a GPU or a network.
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu --disable-background-networking --disable-component-update --disable-sync --no-first-run"
