'use strict';

// The automatic backups of the signed-in workspace: the periodic check that
// makes the core's backups happen (the core has no timer of its own), the
// "Backups & recovery" panel of Settings, the restore dialog and the manual
// export. The notification bar reads automaticBackupState.

let automaticBackupState = null;

const {
  automaticBackupSettings, automaticBackupStatusMarkup, checkAutomaticBackups, forgetAutomaticBackupState,
} = (() => {
  const restoreBackupDialog = pageDialog('restore-backup-dialog', 'modal restore-backup-dialog',
    { 'aria-labelledby': 'restore-backup-title' });

  // A workspace being opened has no backup status until its first check, and
  // no restore dialog of the last one open.
  function forgetAutomaticBackupState() {
    automaticBackupState = null;
    if (restoreBackupDialog.open) restoreBackupDialog.close();
  }

  const CHECK_INTERVAL_MS = 60_000;
  const EXPORT_FILE_NAME = 'orvane-backup.json';
  const DEFAULT_SETTINGS = Object.freeze({ enabled: true, intervalHours: 24, keep: 30, folder: null });
  const INTERVAL_CHOICES = [1, 6, 12, 24];
  const NOT_YET_CREATED = 'Not yet created';

  const BACKUP_SAVED = 'Backup saved';
  const SAVE_FIRST = 'Save your workspace before creating a backup';
  const BACKUP_FAILED = 'Backup could not be created. Check the folder and try again.';
  const PREFERENCES_SAVED = 'Automatic backup preferences saved';
  const FOLDER_UPDATED = 'Backup folder updated';
  const RESTORED = 'Backup restored. Your previous workspace was backed up first.';
  const EXPORTED = 'Backup exported';
  const EXPORT_FAILED = 'Could not export backup';

  // The works that outlive a panel drawn anew: one of each at a time.
  const BACKUP_RUN = 'backup run';
  const PREFERENCES_SAVE = 'backup preferences';
  const BACKUP_EXPORT = 'backup export';

  // The bridge's wrapper `name`, or undefined in the browser preview.
  function command(name) {
    const wrapper = window.desktop?.[name];
    return typeof wrapper === 'function' ? wrapper : undefined;
  }

  // The bridge rejects with the core's text; anything else is shown as its message.
  function errorText(error) {
    return typeof error === 'string' ? error : error?.message ?? String(error);
  }

  // Whether an answer awaited since `session` was noted still belongs on the page.
  const stillCurrent = (session) => session === workspaceSession && workspaceReady;

  // ---- Texts of the status --------------------------------------------------

  function backupStamp(seconds) {
    if (!seconds) return NOT_YET_CREATED;
    return new Date(seconds * 1000).toLocaleString();
  }

  function backupSize(bytes) {
    return `${Math.max(1, Math.round(Number(bytes) / 1024))} KB`;
  }

  function nextCheckText(state) {
    if (state.settings?.enabled === false) return 'Automatic backups paused';
    if (state.nextBackup && state.nextBackup * 1000 > Date.now()) return backupStamp(state.nextBackup);
    return 'Due on the next check';
  }

  const copyCount = (count) => `${count} ${count === 1 ? 'copy' : 'copies'}`;

  // The settings the form shows: the known status's, else the defaults.
  const shownSettings = () => ({ ...DEFAULT_SETTINGS, ...automaticBackupState?.settings });

  // ---- Markup ---------------------------------------------------------------

  function healthMarkup(state) {
    let icon = 'Check';
    let heading = 'Ready for your first backup';
    let line = `Last successful backup: ${NOT_YET_CREATED}`;
    if (state.lastError) {
      icon = 'Clock';
      heading = 'Backup needs attention';
      line = state.lastError;
    } else if (state.lastBackup) {
      heading = 'Your saved workspace has a backup';
      line = `Last successful backup: ${backupStamp(state.lastBackup)}`;
    }
    return html`<div class="backup-health${state.lastError ? ' backup-health-error' : ''}">
        <span class="backup-health-icon">${uiIcon(icon)}</span>
        <div class="backup-health-text"><strong>${heading}</strong><span>${line}</span></div>
      </div>`;
  }

  function summaryMarkup(state) {
    return html`<dl class="backup-summary">
        <div class="backup-summary-item"><dt>Last saved copy</dt><dd>${backupStamp(state.lastBackup)}</dd></div>
        <div class="backup-summary-item"><dt>Next scheduled check</dt><dd>${nextCheckText(state)}</dd></div>
        <div class="backup-summary-item backup-summary-folder"><dt>Backup folder</dt><dd class="backup-path" translate="no">${state.directory}</dd></div>
      </dl>`;
  }

  function copiesMarkup(files) {
    const rows = files.length
      ? files.map((entry) => html`<tr data-key="backup:${entry.id}">
          <td>${backupStamp(entry.createdAt)}</td>
          <td>${backupSize(entry.bytes)}</td>
          <td><button type="button" class="text-button" data-restore-backup="${entry.id}">Restore copy →</button></td>
        </tr>`)
      : html`<tr><td colspan="3" class="backup-empty">No backup copies yet. Save your workspace and choose Back up now.</td></tr>`;
    return html`<div class="backup-copies-head">
        <h3>Saved backup copies</h3>
        <span class="backup-copy-count">${copyCount(files.length)}</span>
      </div>
      <div class="directory-table backup-table">
        <table id="backup-copies">
          <thead><tr><th scope="col">Created</th><th scope="col">Size</th><th scope="col">Recovery</th></tr></thead>
          <tbody>${rows}</tbody>
        </table>
      </div>`;
  }

  function automaticBackupStatusMarkup() {
    const state = automaticBackupState;
    if (!state) {
      return html`<p class="settings-text">Backup status will appear when your desktop workspace is loaded.</p>`;
    }
    const files = Array.isArray(state.files) ? state.files : [];
    return html`${healthMarkup(state)}${summaryMarkup(state)}${copiesMarkup(files)}`;
  }

  function intervalOptions(chosen) {
    // A hand-edited interval outside the choices shows the default, so the
    // form never offers a value the core would refuse.
    const selected = INTERVAL_CHOICES.includes(chosen) ? chosen : DEFAULT_SETTINGS.intervalHours;
    return INTERVAL_CHOICES.map((hours) => html`<option value="${hours}"${hours === selected ? ' selected' : ''}>Every ${hours} ${hours === 1 ? 'hour' : 'hours'}</option>`);
  }

  function preferenceForm() {
    const settings = shownSettings();
    return html`<form id="automatic-backup-form" class="backup-form">
        <label class="backup-switch">
          <input type="checkbox" name="enabled"${settings.enabled ? ' checked' : ''}>
          <span>Automatically back up my saved workspace</span>
        </label>
        <div class="backup-fields">
          <label class="backup-field">Backup frequency<select name="intervalHours">${intervalOptions(settings.intervalHours)}</select></label>
          <label class="backup-field">Copies to keep<input type="number" name="keep" min="7" max="100" required value="${settings.keep}"></label>
        </div>
        <p class="settings-text backup-help">Runs while this desktop app is open, after saving when due, and when you next sign in. Missed backups run on the next check. The latest 30 copies are kept by default.</p>
        <div class="backup-form-actions">
          <button type="submit" class="button primary">Save backup preferences</button>
          <button type="button" class="button secondary" data-backup-now>Back up now</button>
        </div>
      </form>
      <div class="backup-folder-actions">
        <button type="button" class="text-button" data-backup-folder>Choose another folder…</button>
        <button type="button" class="text-button" data-backup-default>Use default folder</button>
        <button type="button" class="text-button" data-backup-refresh>Refresh status</button>
      </div>
      <p class="settings-text backup-help">A separate drive is recommended for protection against a computer or disk failure. Changing folders leaves earlier copies in their original location.</p>
      <div id="automatic-backup-status" class="backup-status" aria-live="polite">${automaticBackupStatusMarkup()}</div>`;
  }

  // The content of the "Backups & recovery" section. The frame keeps the
  // owner's unsaved form in place of the fresh one across a redraw after a
  // save elsewhere, as it keeps its other forms.
  function automaticBackupSettings() {
    const scheduled = command('backupRun')
      ? preferenceForm()
      : html`<p class="backup-preview-notice">Scheduled file backups are available in the desktop app. You can still export a copy below.</p>`;
    return html`<div class="backup-panel">
        <p class="eyebrow">YOUR DATA, WITH A SAFETY NET</p>
        <h2 id="automatic-backups-heading">Automatic backups</h2>
        <p class="settings-text">Protect appointments, customers, employee schedules, services and business settings. Backups contain customer data; keep the folder private. Passwords and sign-in details are not included in backups.</p>
        ${scheduled}
        <p id="backup-operation-error" class="error form-error" role="alert"></p>
        <hr class="backup-divider">
        <h3>Manual export</h3>
        <p class="settings-text">Save an additional JSON copy wherever you choose.</p>
        <button type="button" class="button secondary" data-action="export">Export backup ↓</button>
      </div>`;
  }

  function restoreDialogMarkup(entry) {
    return html`<header class="restore-backup-head">
        <div class="restore-backup-head-text">
          <p class="eyebrow">RECOVER YOUR WORKSPACE</p>
          <h2 id="restore-backup-title">Restore this backup?</h2>
        </div>
        <button type="button" class="icon-button restore-backup-close" data-close-restore aria-label="Close">×</button>
      </header>
      <p class="restore-backup-text">This replaces the saved booking workspace with the copy from <strong>${backupStamp(entry.createdAt)}</strong>. Appointments, customers, employees, availability, services and business settings will be replaced.</p>
      <p class="restore-backup-notice">A recovery copy of your current saved workspace will be created first. Your sign-in details and password stay unchanged.</p>
      <label class="restore-backup-confirm">
        <input type="checkbox" id="confirm-backup-restore">
        <span>I understand that my current booking data will be replaced.</span>
      </label>
      <p id="restore-backup-error" class="form-error restore-backup-error" role="alert"></p>
      <footer class="restore-backup-actions">
        <button type="button" class="button secondary" data-close-restore>Keep current data</button>
        <button type="button" class="button primary" data-confirm-restore="${entry.id}" disabled>Restore backup</button>
      </footer>`;
  }

  // ---- Painting ---------------------------------------------------------------

  // Each field the owner has not changed since the page took its value.
  function fillForm(form, settings) {
    const { enabled, intervalHours, keep } = form.elements;
    if (!valueTyped(enabled)) enabled.checked = settings.enabled === true;
    if (!valueTyped(intervalHours)) {
      intervalHours.value = String(INTERVAL_CHOICES.includes(settings.intervalHours)
        ? settings.intervalHours : DEFAULT_SETTINGS.intervalHours);
    }
    if (!valueTyped(keep)) keep.value = String(settings.keep);
  }

  function paintAutomaticBackups() {
    const status = document.getElementById('automatic-backup-status');
    if (status) {
      keepingPlace(() => {
        putMarkup(status, automaticBackupStatusMarkup());
        paginateTables(status);
      });
    }
    const form = document.getElementById('automatic-backup-form');
    if (form && automaticBackupState) fillForm(form, shownSettings());
    if (workspaceReady) updateNotificationBar();
  }

  function adopt(status) {
    automaticBackupState = status;
    paintAutomaticBackups();
  }

  function showOperationError(text) {
    const line = document.getElementById('backup-operation-error');
    if (line) line.textContent = text;
  }

  // ---- The check --------------------------------------------------------------

  // Asks the core to back up when due (now, with `force`, from `button`,
  // busy meanwhile). One check runs at a time: a check asked for meanwhile is
  // skipped, not queued.
  async function checkAutomaticBackups(force = false, button = null) {
    const backupRun = command('backupRun');
    if (!workspaceReady || !backupRun || isWorking(BACKUP_RUN)) return;
    const session = workspaceSession;
    const work = beginWork(button, { task: BACKUP_RUN });
    // An error line left from an earlier attempt does not outlive the owner's new one.
    if (force) showOperationError('');
    try {
      const status = await backupRun(force);
      if (!stillCurrent(session)) return;
      adopt(status);
      if (force) toast(status?.lastBackup ? BACKUP_SAVED : SAVE_FIRST, status?.lastBackup ? 'success' : 'warning');
    } catch (error) {
      if (!stillCurrent(session)) return;
      await adoptRecordedStatus(session);
      if (!stillCurrent(session)) return;
      showOperationError(errorText(error));
      if (force) toast(BACKUP_FAILED, 'error');
    } finally {
      work.end();
    }
  }

  // After a failed run the recorded status carries its lastError to the
  // health box and the notification bar; when it cannot be read, the run's
  // own error is the one shown.
  async function adoptRecordedStatus(session) {
    try {
      const status = await command('backupStatus')();
      if (stillCurrent(session)) adopt(status);
    } catch {
      // Nothing more to show than the run's error.
    }
  }

  // ---- Actions of the panel -----------------------------------------------------

  async function savePreferences(form) {
    const backupConfigure = command('backupConfigure');
    if (!workspaceReady || !backupConfigure || isWorking(PREFERENCES_SAVE)) return;
    const settings = {
      enabled: form.elements.enabled.checked,
      intervalHours: Number(form.elements.intervalHours.value),
      keep: Number(form.elements.keep.value),
      folder: automaticBackupState?.settings?.folder ?? null,
    };
    // Only the button waits, busy with the focus kept: what the owner
    // changes meanwhile stays, unsaved.
    const work = beginWork(form.querySelector('button[type="submit"]'), { task: PREFERENCES_SAVE });
    const session = workspaceSession;
    showOperationError('');
    try {
      const status = await backupConfigure(settings);
      if (session !== workspaceSession) return;
      formSaved(form);
      adopt(status);
      toast(PREFERENCES_SAVED, 'success');
      await checkAutomaticBackups();
    } catch (error) {
      if (session === workspaceSession) showOperationError(errorText(error));
    } finally {
      work.end();
    }
  }

  async function refreshStatus() {
    const backupStatus = command('backupStatus');
    if (!backupStatus) return;
    const session = workspaceSession;
    try {
      const status = await backupStatus();
      if (session === workspaceSession) adopt(status);
    } catch (error) {
      if (session === workspaceSession) toast(errorText(error), 'error');
    }
  }

  // "Choose another folder…" (the system's folder picker) or "Use default
  // folder". Only a change of the effective folder is announced: a cancelled
  // picker answers the unchanged status.
  async function changeFolder(useDefault) {
    const backupConfigure = command('backupConfigure');
    if (!backupConfigure || !workspaceReady) return;
    const session = workspaceSession;
    try {
      if (!automaticBackupState) {
        const known = await command('backupStatus')();
        if (session !== workspaceSession) return;
        adopt(known);
      }
      const before = automaticBackupState.directory;
      const status = useDefault
        ? await backupConfigure({ ...shownSettings(), folder: null })
        : await command('backupChooseFolder')();
      if (session !== workspaceSession) return;
      adopt(status);
      if (status?.directory !== before) toast(FOLDER_UPDATED, 'success');
      await checkAutomaticBackups();
    } catch (error) {
      if (session === workspaceSession) toast(errorText(error), 'error');
    }
  }

  function openRestoreDialog(id) {
    const files = Array.isArray(automaticBackupState?.files) ? automaticBackupState.files : [];
    const entry = files.find((file) => file.id === id);
    if (!entry || restoreBackupDialog.open) return;
    // Each opening is for one copy, and keeps nothing of the last.
    putMarkup(restoreBackupDialog, restoreDialogMarkup(entry), 'inside', { fresh: true });
    restoreBackupDialog.showModal();
  }

  async function confirmRestore(button) {
    const backupRestore = command('backupRestore');
    if (!backupRestore || button.disabled) return;
    // The dialog is the restore's work: it stays open until the answer.
    const work = beginWork(button, { task: restoreBackupDialog, dialog: restoreBackupDialog });
    if (!work) return;
    const session = workspaceSession;
    try {
      await backupRestore(button.dataset.confirmRestore);
      if (session !== workspaceSession) return;
      restoreBackupDialog.close();
      await loadWorkspace();
      // A restored copy that cannot be opened shows the load's own failure.
      if (!stillCurrent(session)) return;
      navigate('Settings');
      selectSettingsSection('data');
      toast(RESTORED, 'success');
    } catch (error) {
      restoreBackupDialog.querySelector('#restore-backup-error').textContent = errorText(error);
    } finally {
      work.end();
    }
  }

  function downloadDocument() {
    downloadFile(new Blob([JSON.stringify(db, null, 2)], { type: 'application/json' }), EXPORT_FILE_NAME);
  }

  // The document as last loaded or saved; edits not yet saved are not in it.
  // `button` is busy while the save dialog is open; a second click is ignored.
  async function exportBackup(button) {
    const work = beginWork(button, { task: BACKUP_EXPORT });
    if (!work) return;
    try {
      const saveCopy = command('export');
      if (!saveCopy) downloadDocument();
      else if (await saveCopy(db)) toast(EXPORTED, 'success');
    } catch {
      toast(EXPORT_FAILED, 'error');
    } finally {
      work.end();
    }
  }

  // ---- Listeners (on the document: the panel is redrawn with every render) -----

  function handleClick(target) {
    const backUpNow = target.closest('[data-backup-now]');
    if (target.closest('[data-open-backup-settings]')) {
      navigate('Settings');
      selectSettingsSection('data');
    } else if (backUpNow) {
      checkAutomaticBackups(true, backUpNow);
    } else if (target.closest('[data-backup-refresh]')) {
      refreshStatus();
    } else if (target.closest('[data-backup-folder]')) {
      changeFolder(false);
    } else if (target.closest('[data-backup-default]')) {
      changeFolder(true);
    }
    const restore = target.closest('[data-restore-backup]');
    if (restore) openRestoreDialog(restore.dataset.restoreBackup);
    if (target.closest('[data-close-restore]') && restoreBackupDialog.open && !isWorking(restoreBackupDialog)) {
      restoreBackupDialog.close();
    }
    const confirm = target.closest('[data-confirm-restore]');
    if (confirm) confirmRestore(confirm);
    const exporter = target.closest('[data-action="export"]');
    if (exporter) exportBackup(exporter);
  }

  document.addEventListener('click', (event) => {
    if (event.target instanceof Element) handleClick(event.target);
  });

  document.addEventListener('submit', (event) => {
    if (!(event.target instanceof Element) || event.target.id !== 'automatic-backup-form') return;
    event.preventDefault();
    savePreferences(event.target);
  });

  // "Restore backup" is usable exactly while the confirmation is ticked; a
  // restore under way keeps it as it is (busy, with the focus it may hold).
  restoreBackupDialog.addEventListener('change', () => {
    const confirmed = restoreBackupDialog.querySelector('#confirm-backup-restore')?.checked === true;
    const button = restoreBackupDialog.querySelector('[data-confirm-restore]');
    if (button && !isWorking(restoreBackupDialog)) button.disabled = !confirmed;
  });

  setInterval(() => checkAutomaticBackups(), CHECK_INTERVAL_MS);

  return {
    automaticBackupSettings, automaticBackupStatusMarkup, checkAutomaticBackups, forgetAutomaticBackupState,
  };
})();
