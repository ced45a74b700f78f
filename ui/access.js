'use strict';

// The main page's boot, run once the page has started. Until the sign-in
// screens take over this job, the page counts as started as soon as every
// script has loaded.

(() => {
  showStartupScreen('Starting your desktop workspace…');
  // Nothing on this page could mend a refused finish_launch.
  hideStartupScreen().catch(() => {});
})();
