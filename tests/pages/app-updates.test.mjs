// The App updates section in the browser against the real core and the
// stand-in update server (support/update-server.mjs), whose signing key is
// made for the run: the check at window load and its alert, the check
// button's answers (up to date, a release with its notes shown as text, a
// failed check that keeps the release found before), the download, the
// install into the host's test location, the busy rule (a pressed button busy
// with the focus while its call runs, the download button disabled only while
// there is nothing to fetch), the updater's
// refusals of a tampered package, a package signed with another key and a
// missing package, a download answer other than "ready", and the browser
// preview without a core. Screenshots of
// the section in both themes at 600 and 1440 pixels go to the run's output.

import assert from 'node:assert/strict';
import { after, describe } from 'node:test';

import { PATIENCE_MS } from './support/browser.mjs';
import { useBrowser } from './support/desk.mjs';
import { commandHeld, holdCommand, releaseCommand } from './support/saves.mjs';
import { programForThisProcessor, startFakeUpdateServer } from './support/update-server.mjs';
import { openWorkspace, photograph, withPreviewPage } from './support/workspace-page.mjs';

const HOSTILE_NOTES = '<img src=x onerror="document.title=1">\nFaster calendar & "safer" backups.';
const PACKAGE = await programForThisProcessor();
const ANNOUNCED = 'Booking 1.4.0 is available. Open Settings → App updates for release notes.';
const NO_NOTES = 'Check for updates to look for newer releases.';

const updates = await startFakeUpdateServer();
after(() => updates.stop());

const browser = useBrowser();

// Every alert the page shows, kept after it leaves the screen.
const ALERT_RECORDER = `(() => {
  const shown = [];
  Object.defineProperty(window, '__alertsShown', { value: shown });
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        const message = node.querySelector?.('.app-alert-message');
        if (message) shown.push(message.textContent);
      }
    }
  }).observe(document, { childList: true, subtree: true });
})();`;

function alertsShown(page) {
  return page.evaluate(() => [...window.__alertsShown]);
}

// The section as the owner reads it.
function section(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const download = document.getElementById('download-install-update-btn');
    return {
      status: text('update-service-status'),
      version: text('update-version-label'),
      label: text('update-status-label'),
      progress: text('update-progress-label'),
      notes: text('update-notes-content'),
      download: download.textContent,
      downloadable: !download.disabled,
    };
  });
}

const BEFORE_ANY_CHECK = {
  status: 'Ready to check for updates.', version: '—', label: 'Current', progress: '—', notes: NO_NOTES,
  download: 'Download & install', downloadable: false,
};

async function openUpdates(page) {
  await page.evaluate(() => {
    navigate('Settings');
    selectSettingsSection('updates');
  });
  await page.locator('#check-platform-updates').waitFor();
}

// Draws the page again, as any change of the workspace does.
async function redraw(page) {
  await page.evaluate(() => render());
  await page.locator('#check-platform-updates').waitFor();
}

// The button's state: busy, disabled, focused.
function buttonState(page, id) {
  return page.evaluate((wanted) => {
    const button = document.getElementById(wanted);
    return { busy: button.getAttribute('aria-busy'), disabled: button.disabled, focused: document.activeElement === button };
  }, id);
}

// Presses button `id` by Enter and waits for the answer: while its call runs
// (held for a look) the button is busy with the focus, never disabled.
async function press(page, id) {
  await page.focus(`#${id}`);
  if (!(await page.evaluate(() => Boolean(window.desktop)))) {
    await page.keyboard.press('Enter');
    return;
  }
  await holdCommand(page, 'updaterAction');
  await page.keyboard.press('Enter');
  await commandHeld(page, 'updaterAction');
  assert.deepEqual(await buttonState(page, id), { busy: 'true', disabled: false, focused: true }, id);
  await releaseCommand(page, 'updaterAction');
  await page.waitForFunction((button) => document.getElementById(button).getAttribute('aria-busy') !== 'true', id);
}

async function updaterStatus(host) {
  const answer = await host.invoke('main', 'updater_action', { action: 'status' });
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

describe('the App updates section', () => {
  browser.test('checks, shows the notes as text, downloads and installs the release', async (desk) => {
    updates.offerNothing();
    // The load check is refused, so the section starts as before any check,
    // and says nothing about it.
    desk.desktop.refuse('updater_action', 'Command updater_action not found');
    await desk.desktop.context.addInitScript(ALERT_RECORDER);
    const { page, problems } = await openWorkspace(desk.openWindow);
    await openUpdates(page);
    assert.deepEqual(await section(page), BEFORE_ANY_CHECK);
    desk.desktop.allow('updater_action');

    await press(page, 'check-platform-updates');
    assert.match(await page.textContent('#update-last-checked'), /^Last checked: \d/);
    assert.deepEqual(await section(page), { ...BEFORE_ANY_CHECK,
      status: 'Orvane Bookings is up to date.', label: 'Up to date' });
    await redraw(page);
    assert.equal(await page.textContent('#update-status-label'), 'Current');
    assert.equal(await page.textContent('#update-last-checked'), 'Last checked: just now');

    await updates.offer({ version: '1.4.0', notes: HOSTILE_NOTES, package: PACKAGE });
    await press(page, 'check-platform-updates');
    assert.deepEqual(await section(page), {
      status: 'Version 1.4.0 is available.', version: 'v1.4.0', label: 'Update available', progress: '—',
      notes: HOSTILE_NOTES, download: 'Download v1.4.0 ↓', downloadable: true,
    });
    assert.equal(await page.locator('#update-notes-box img').count(), 0);

    await press(page, 'download-install-update-btn');
    assert.deepEqual(await section(page), {
      status: 'Download complete. Click to restart and apply.', version: 'v1.4.0', label: 'Update available',
      progress: '100%', notes: HOSTILE_NOTES, download: 'Restart & install update ↗', downloadable: true,
    });
    assert.deepEqual(await updaterStatus(desk.host), {
      availableVersion: '1.4.0', message: 'Update downloaded. Ready to install.', notes: HOSTILE_NOTES,
      percent: 100, phase: 'ready',
    });
    await photograph(page, desk.screenshot, 'downloaded');

    // A section drawn again shows its markup button, which still installs.
    await redraw(page);
    assert.deepEqual(await section(page), {
      status: 'Version 1.4.0 is available.', version: '—', label: 'Update available', progress: '—',
      notes: HOSTILE_NOTES, download: 'Download & install', downloadable: true,
    });
    assert.equal(await page.locator('#update-notes-box img').count(), 0);
    await page.focus('#download-install-update-btn');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#download-install-update-btn'), 'Installing and restarting…');
    assert.deepEqual(await buttonState(page, 'download-install-update-btn'), { busy: 'true', disabled: false, focused: true });
    assert.deepEqual(await updates.writtenPackage(PATIENCE_MS), PACKAGE);
    assert.equal((await updaterStatus(desk.host)).message, 'Installing update and restarting…');

    // The install holds the updater until the program starts again.
    await press(page, 'check-platform-updates');
    assert.equal(await page.textContent('#update-service-status'), 'An update operation is already running.');
    assert.deepEqual(await alertsShown(page), []);
    assert.equal(await page.title(), 'Orvane Bookings');
    assert.deepEqual(problems, []);
  }, { signedIn: true, hostArgs: updates.hostArgs });

  browser.test('announces a release found at load, then shows what each failure says', async (desk) => {
    await updates.offer({ version: '1.4.0', notes: 'Faster calendar.', tampered: true });
    await desk.desktop.context.addInitScript(ALERT_RECORDER);
    const { page, problems } = await openWorkspace(desk.openWindow);
    await page.waitForFunction((text) => window.__alertsShown.includes(text), ANNOUNCED);
    await openUpdates(page);
    assert.deepEqual(await section(page), {
      status: 'Version 1.4.0 is available.', version: '—', label: 'Update available', progress: '—',
      notes: 'Faster calendar.', download: 'Download & install', downloadable: true,
    });

    // A package that is not the signed one, or signed with a key the program
    // does not trust, is refused; the next click downloads again.
    for (const [offer, refusal] of [
      [{ version: '1.4.0', notes: 'Faster calendar.', tampered: true },
        'The update package does not match its signature.'],
      [{ version: '1.4.1', notes: 'Faster calendar.', wrongKey: true },
        'The update package is signed with a key that is not trusted.'],
    ]) {
      await updates.offer(offer);
      await press(page, 'check-platform-updates');
      await press(page, 'download-install-update-btn');
      assert.deepEqual(await section(page), {
        status: refusal, version: `v${offer.version}`, label: 'Update available', progress: '0%',
        notes: 'Faster calendar.', download: 'Retry download', downloadable: true,
      }, refusal);
      assert.equal((await updaterStatus(desk.host)).message, `Download failed: ${refusal}`);
      await press(page, 'download-install-update-btn');
      assert.equal(await page.textContent('#update-service-status'), refusal);
    }

    // A failed check keeps the release found before, which can still be
    // fetched; a section drawn again shows the failure.
    updates.failCheck(503);
    await press(page, 'check-platform-updates');
    assert.deepEqual(await section(page), {
      status: 'Unable to check for updates: The update server answered with status: 503 Service Unavailable',
      version: 'v1.4.1', label: 'Update available', progress: '0%', notes: 'Faster calendar.',
      download: 'Download v1.4.1 ↓', downloadable: true,
    });
    await redraw(page);
    assert.equal(await page.textContent('#update-status-label'), 'Check failed — retry');
    assert.equal(await page.isDisabled('#download-install-update-btn'), true);
    await desk.screenshot(page, 'check-failed');

    // A release without notes, whose package the server does not have.
    await updates.offer({ version: '1.4.2' });
    updates.failPackage(404);
    await press(page, 'check-platform-updates');
    assert.equal(await page.textContent('#update-notes-content'), 'Improvements and bug fixes.');
    await press(page, 'download-install-update-btn');
    assert.equal(await page.textContent('#update-service-status'),
      'Download request failed with status: 404 Not Found');
    assert.equal(await page.textContent('#download-install-update-btn'), 'Retry download');
    await redraw(page);
    assert.equal(await page.textContent('#update-notes-content'), NO_NOTES);
    assert.deepEqual(await alertsShown(page), [ANNOUNCED]);
    assert.deepEqual(problems, []);
  }, { signedIn: true, hostArgs: updates.hostArgs });

  // The core answers a finished download with "ready"; any other answer
  // (an error record, a download still running, nothing) is shown as it
  // came, and the button says again what it did before the click.
  browser.test('a download that answers anything but ready shows the answer and gives the button back',
    async (desk) => {
      await updates.offer({ version: '1.4.0', notes: 'Faster calendar.' });
      const { page, problems } = await openWorkspace(desk.openWindow);
      await openUpdates(page);
      await press(page, 'check-platform-updates');
      const available = await section(page);
      assert.equal(available.download, 'Download v1.4.0 ↓');
      for (const [reply, status, progress] of [
        [{ phase: 'error', message: 'Download failed: The connection was reset.', percent: 40 },
          'Download failed: The connection was reset.', '40%'],
        [{ phase: 'downloading', message: 'Downloading update…', percent: 50 }, 'Downloading update…', '50%'],
        [null, 'The download did not finish. Try again.', '0%'],
      ]) {
        await page.evaluate((answer) => {
          const send = window.desktop.updaterAction;
          window.desktop.updaterAction = (action) => {
            if (action !== 'download') return send(action);
            window.desktop.updaterAction = send;
            return Promise.resolve(answer);
          };
        }, reply);
        await press(page, 'download-install-update-btn');
        assert.deepEqual(await section(page), { ...available, status, progress }, JSON.stringify(reply));
      }

      // The next click downloads again, and this time the core's answer is "ready".
      await press(page, 'download-install-update-btn');
      assert.equal(await page.textContent('#download-install-update-btn'), 'Restart & install update ↗');
      assert.deepEqual(problems, []);
    }, { signedIn: true, hostArgs: updates.hostArgs });

  browser.test('in the browser preview the check asks for the desktop program', async ({ desktop, host }) => {
    await withPreviewPage({ desktop, host }, async (page) => {
      await page.getByRole('button', { name: 'Explore the preview ↗' }).click();
      await page.waitForFunction(() => workspaceReady);
      await openUpdates(page);
      await press(page, 'check-platform-updates');
      assert.equal(await page.textContent('#update-service-status'), 'Desktop environment required for auto-updates.');
      await page.evaluate(() => { document.getElementById('download-install-update-btn').disabled = false; });
      await page.click('#download-install-update-btn');
      assert.deepEqual(await section(page), { ...BEFORE_ANY_CHECK,
        status: 'Desktop environment required for auto-updates.', downloadable: true });
    });
  });
});
