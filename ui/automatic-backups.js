'use strict';

// The automatic backups of the signed-in workspace: the periodic check that
// makes the core's backups happen, the backup panel of Settings, the restore
// dialog and the manual export. (Placeholder until the panel is built.)

let automaticBackupState = null;
let automaticBackupBusy = false;
let automaticBackupFormDirty = false;
const restoreBackupDialog = pageDialog('restore-backup-dialog', 'restore-backup-dialog',
  { 'aria-labelledby': 'restore-backup-title' });

const { automaticBackupSettings, automaticBackupStatusMarkup, paintAutomaticBackups, checkAutomaticBackups } = (() => {
  function automaticBackupStatusMarkup() {
    return '';
  }

  function automaticBackupSettings() {
    automaticBackupFormDirty = false;
    return '<h2>Automatic backups</h2>';
  }

  function paintAutomaticBackups() {}

  async function checkAutomaticBackups(force = false) {
    return force;
  }

  return { automaticBackupSettings, automaticBackupStatusMarkup, paintAutomaticBackups, checkAutomaticBackups };
})();
