'use strict';

// The main page's boot, run once the page has started. (Placeholder: the
// access screens come next.)

(() => {
  showStartupScreen('Starting your desktop workspace…');
  // Nothing on this page could mend a refused finish_launch.
  hideStartupScreen().catch(() => {});
})();
