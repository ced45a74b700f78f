'use strict';

// Motion on the main page. The start-up screen covers the page while it
// starts and leaves once, telling the core that the launch has finished. On
// the desktop the main window is still hidden while it shows, so only the
// browser preview ever sees it: there it stays at least
// STARTUP_PREVIEW_HOLD_MS, so the brand is not a flash.

const startupShownAt = Date.now();
let startupFinished = false;

const { showStartupScreen, hideStartupScreen } = (() => {
  const STARTUP_PREVIEW_HOLD_MS = 8000;

  document.getElementById('startup-version').textContent = installedAppVersion;

  // While the start-up screen covers the page, what lies under it takes no
  // input and no focus.
  function setStartupScreenCovering(covering) {
    document.getElementById('startup-screen').hidden = !covering;
    for (const region of document.querySelectorAll('.shell, #auth-screen')) region.inert = covering;
  }

  function showStartupScreen(message) {
    if (startupFinished) return;
    document.getElementById('startup-status').textContent = message;
    setStartupScreenCovering(true);
  }

  function startupPreviewHold() {
    const remaining = startupShownAt + STARTUP_PREVIEW_HOLD_MS - Date.now();
    return new Promise((resolve) => setTimeout(resolve, Math.max(0, remaining)));
  }

  // Settles when the core has answered finish_launch; its refusal reaches the
  // caller.
  async function hideStartupScreen() {
    if (startupFinished) return;
    if (!nativeHost) await startupPreviewHold();
    // Another call may have finished the start-up during the hold.
    if (startupFinished) return;
    startupFinished = true;
    setStartupScreenCovering(false);
    if (nativeHost) await nativeHost.core.invoke('finish_launch');
  }

  return { showStartupScreen, hideStartupScreen };
})();
