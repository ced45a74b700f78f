'use strict';

// The App updates section of Settings: the installed version, the check for a
// newer release with its notes, the download and the install, all through the
// core's updater_action. Apart from the section, the page asks for one check
// when its window has loaded and announces a release it finds.
//
// The section is rebuilt on every render, so what it shows when drawn comes
// from the last check's reply alone; the buttons' own progress texts live only
// until the next render. Every text from the core or the update server (its
// messages, versions and release notes) goes in as text, never as markup.

const { appUpdatesSettings } = (() => {
  const READY_TEXT = 'Ready to check for updates.';
  const NO_NOTES_TEXT = 'Check for updates to look for newer releases.';
  const DEFAULT_NOTES_TEXT = 'Improvements and bug fixes.';
  const NO_BRIDGE_TEXT = 'Desktop environment required for auto-updates.';
  const CHECKING_TEXT = 'Checking for updates…';
  const INSTALLING_TEXT = 'Installing and restarting…';
  const DOWNLOAD_UNFINISHED_TEXT = 'The download did not finish. Try again.';
  const REMOTE_METHOD_PREFIX = /^Error invoking remote method '[^']+': (?:Error: )?/;
  // The updater's works; each outlives a section drawn anew meanwhile.
  const CHECK = 'update check';
  const DOWNLOAD = 'update download';
  const INSTALL = 'update install';

  // Phase of the last check or download reply: "ready" makes the download
  // button install. The last check's reply is what a rebuilt section shows.
  // Neither is reset at sign-out: an update concerns the program, not a
  // workspace.
  let updaterPhase = 'idle';
  let latestUpdateStatus = null;

  // The bridge's rejection as the owner should read it: the core's text
  // without the transport's wrapping.
  function cleanError(error) {
    const text = error instanceof Error ? error.message : String(error);
    return text.replace(REMOTE_METHOD_PREFIX, '');
  }

  function textOf(value) {
    return typeof value === 'string' ? value : '';
  }

  function offeredVersion(status) {
    return textOf(status?.availableVersion);
  }

  // --- Markup ---------------------------------------------------------------

  function statusLabel(status) {
    if (status?.phase === 'available') return 'Update available';
    if (status?.phase === 'error') return 'Check failed — retry';
    return 'Current';
  }

  function appUpdatesSettings() {
    const status = latestUpdateStatus;
    const version = installedAppVersion;
    const message = textOf(status?.message) || READY_TEXT;
    const notes = textOf(status?.notes) || NO_NOTES_TEXT;
    const downloadable = status?.phase === 'available';
    return html`<section class="settings-product-section" data-settings-section="updates">
      <div class="panel settings-panel">
        <p class="eyebrow">DESKTOP APPLICATION</p>
        <h2>App updates</h2>
        <p class="settings-text">Get future releases from the Orvane platform.</p>
        <div class="installed-version">
          <span class="update-app-logo"><img src="assets/app-icon.svg" width="56" height="56" alt=""></span>
          <div class="installed-version-text">
            <p class="eyebrow">INSTALLED VERSION</p>
            <strong translate="no">Orvane Bookings ${version}</strong>
            <small>Desktop edition</small>
          </div>
          <span class="version-pill" translate="no">v${version}</span>
        </div>
        <div class="update-actions">
          <button type="button" class="button primary" id="check-platform-updates">Check for updates</button>
          <span id="update-last-checked" class="update-last-checked">Last checked: just now</span>
        </div>
        <p id="update-service-status" class="update-service-status" role="status">${message}</p>
        <hr class="settings-divider">
        <div id="update-card" class="release-placeholder">
          <span class="edition-icon">${uiIcon('Cloud')}</span>
          <div class="release-placeholder-text">
            <h3 id="update-card-title">Future releases will appear here</h3>
            <p id="update-card-desc">Check for updates to download the latest features, improvements, and security patches.</p>
          </div>
        </div>
        <div class="update-release-fields">
          <div><span>Latest version</span><strong id="update-version-label" translate="no">—</strong></div>
          <div><span>Status</span><strong id="update-status-label">${statusLabel(status)}</strong></div>
          <div><span>Progress</span><strong id="update-progress-label">—</strong></div>
        </div>
        <div id="update-notes-box" class="update-notes">
          <strong>Release notes</strong>
          <p id="update-notes-content" translate="no">${notes}</p>
        </div>
        <div class="update-install-row">
          <button type="button" class="button secondary" id="download-install-update-btn"${downloadable ? '' : ' disabled'}>Download &amp; install</button>
          <p id="update-install-hint" class="update-install-hint">Available when a signed update is published.</p>
        </div>
      </div>
    </section>`;
  }

  // --- The section's elements -------------------------------------------------

  // The elements a reply writes to; any of them may be absent (another page
  // is shown), and a write to an absent one is skipped.
  function sectionParts() {
    const byId = (id) => document.getElementById(id);
    return {
      status: byId('update-service-status'),
      lastChecked: byId('update-last-checked'),
      version: byId('update-version-label'),
      state: byId('update-status-label'),
      progress: byId('update-progress-label'),
      notes: byId('update-notes-content'),
      download: byId('download-install-update-btn'),
      check: byId('check-platform-updates'),
    };
  }

  function write(element, text) {
    if (element) element.textContent = text;
  }

  function setEnabled(button, enabled) {
    if (button) button.disabled = !enabled;
  }

  function showCheckReply(parts, reply) {
    latestUpdateStatus = reply;
    updaterPhase = textOf(reply?.phase);
    write(parts.status, textOf(reply?.message));
    const version = offeredVersion(reply);
    if (version) {
      write(parts.version, `v${version}`);
      write(parts.state, 'Update available');
      write(parts.notes, textOf(reply.notes) || DEFAULT_NOTES_TEXT);
      setEnabled(parts.download, true);
      write(parts.download, `Download v${version} ↓`);
    } else {
      write(parts.state, updaterPhase === 'error' ? 'Check failed — retry' : 'Up to date');
      setEnabled(parts.download, false);
    }
  }

  // --- The two buttons ------------------------------------------------------

  // The section may be drawn anew while a call runs (a render, or a visit to
  // another page and back), so its elements are looked up again for the
  // answer. A pressed button is busy while its call runs, never disabled:
  // the download button is disabled only while there is nothing to fetch.
  async function checkForUpdates() {
    if (isWorking(CHECK)) return;
    const parts = sectionParts();
    write(parts.lastChecked, `Last checked: ${new Date().toLocaleTimeString()}`);
    if (!window.desktop) {
      write(parts.status, NO_BRIDGE_TEXT);
      return;
    }
    const work = beginWork(parts.check, { task: CHECK });
    write(parts.status, CHECKING_TEXT);
    let reply;
    let failure;
    try {
      reply = await window.desktop.updaterAction('check');
    } catch (error) {
      failure = cleanError(error);
    }
    work.end();
    const answered = sectionParts();
    if (failure === undefined) showCheckReply(answered, reply);
    else write(answered.status, failure);
  }

  // A failed install leaves the button's text as it was, so the next click
  // reads as what it does: the install again. One that went through stays
  // at work until the program starts again.
  async function install(button) {
    const work = beginWork(button, { task: INSTALL });
    if (!work) return;
    button.textContent = INSTALLING_TEXT;
    try {
      await window.desktop.updaterAction('install');
    } catch (error) {
      work.end();
      write(sectionParts().status, cleanError(error));
    }
  }

  // Any answer but "ready" is shown as the core gave it, and the clicked
  // button says again what it said before, since a click downloads again.
  function showUnfinishedDownload(parts, clicked, label, reply) {
    write(parts.status, textOf(reply?.message) || DOWNLOAD_UNFINISHED_TEXT);
    if (Number.isFinite(reply?.percent)) write(parts.progress, `${reply.percent}%`);
    clicked.textContent = label;
  }

  async function download(button, progress) {
    const work = beginWork(button, { task: DOWNLOAD });
    if (!work) return;
    const label = button.textContent;
    button.textContent = 'Downloading…';
    write(progress, '0%');
    let reply;
    let failure;
    try {
      reply = await window.desktop.updaterAction('download');
    } catch (error) {
      failure = cleanError(error);
    }
    work.end();
    const answered = sectionParts();
    const shown = answered.download ?? button;
    if (failure !== undefined) {
      write(answered.status, failure);
      shown.textContent = 'Retry download';
    } else {
      updaterPhase = textOf(reply?.phase);
      if (updaterPhase === 'ready') {
        write(answered.progress, '100%');
        shown.textContent = 'Restart & install update ↗';
        write(answered.status, 'Download complete. Click to restart and apply.');
      } else {
        showUnfinishedDownload(answered, button, label, reply);
      }
    }
  }

  function downloadOrInstall() {
    const parts = sectionParts();
    if (!window.desktop || !parts.download) return undefined;
    return updaterPhase === 'ready' ? install(parts.download) : download(parts.download, parts.progress);
  }

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest('#check-platform-updates')) checkForUpdates();
    else if (event.target.closest('#download-install-update-btn')) downloadOrInstall();
  });

  // --- The check at window load ---------------------------------------------

  // Nothing is drawn: the section shows the reply when it is next built. A
  // failure says nothing; the owner can check by hand.
  async function checkAtLoad() {
    if (!window.desktop) return;
    let reply;
    try {
      reply = await window.desktop.updaterAction('check');
    } catch {
      return;
    }
    latestUpdateStatus = reply;
    updaterPhase = textOf(reply?.phase);
    const version = offeredVersion(reply);
    if (updaterPhase === 'available' && version) {
      toast(`Booking ${version} is available. Open Settings → App updates for release notes.`);
    }
  }

  window.addEventListener('load', checkAtLoad, { once: true });

  return { appUpdatesSettings };
})();
