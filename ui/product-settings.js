'use strict';

// The App updates section of Settings: the installed version, the check,
// the download with its progress and the install. (Placeholder until the
// updater is built.)

const { appUpdatesSettings } = (() => {
  function appUpdatesSettings() {
    return '<section class="panel settings-panel" data-settings-section="updates"><h2>App updates</h2></section>';
  }

  return { appUpdatesSettings };
})();
