'use strict';

// The main page's boot, run once the page has started. (Placeholder: opens
// the workspace of an owner already signed in; the access screens come next.)

(() => {
  async function boot() {
    showStartupScreen('Starting your desktop workspace…');
    const status = window.desktop ? await window.desktop.authStatus() : { signedIn: false };
    if (status.signedIn) {
      setAccessWindow(false);
      await loadWorkspace();
      document.querySelector('.shell').hidden = false;
    }
    await hideStartupScreen();
  }
  // Nothing on this page could mend a refused finish_launch.
  boot().catch(() => {});
})();
