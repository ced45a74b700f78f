// The fake update server handed to the headless host the way the page
// suites do it (startFakeUpdateServer().hostArgs): the host trusts the
// server's test authority and minisign key, checks, downloads with the
// signature checked, and a test install writes the package to the server's
// scratch file and holds the call as a restart would. Release notes come
// back as the data they were. Stopping the host stops a download it runs.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startHost } from './support/host.mjs';
import {
  PROCESSOR, programForAnotherProcessor, programForThisProcessor, startFakeUpdateServer,
} from './support/update-server.mjs';

// Closing the program must not wait for an update transfer longer than this.
const STOP_BOUND_MS = 2_000;
const PATIENCE_MS = 30_000;
const NOTES = '<img src=x onerror="alert(1)"> Faster calendar & reports';

let updates;
before(async () => { updates = await startFakeUpdateServer(); });
after(async () => { await updates?.stop(); });

async function withHost(body) {
  const host = await startHost({ args: updates.hostArgs });
  try {
    await body((action) => host.invoke('main', 'updater_action', { action }));
  } finally {
    await host.stop();
  }
}

test('checks, downloads and installs a signed release from the fake server', async () => {
  await withHost(async (act) => {
    updates.offerNothing();
    assert.equal((await act('check')).value.message, 'Orvane Bookings is up to date.');

    const bytes = await programForThisProcessor();
    await updates.offer({ version: '9.1.0', notes: NOTES, package: bytes });
    assert.deepEqual((await act('check')).value, {
      availableVersion: '9.1.0', message: 'Version 9.1.0 is available.', notes: NOTES, percent: 0,
      phase: 'available',
    });
    assert.equal((await act('download')).value.phase, 'ready');

    const install = act('install');
    let answered = false;
    install.then(() => { answered = true; }, () => { answered = true; });
    let status;
    do {
      status = (await act('status')).value;
    } while (status.phase !== 'installing');
    assert.deepEqual(await updates.writtenPackage(), bytes);
    assert.equal((await act('check')).error, 'An update operation is already running.');
    assert.equal(answered, false);
  });
});

test('refuses a tampered package, a stranger\'s signature, an older release\'s, another processor\'s and a missing package', async () => {
  await withHost(async (act) => {
    const cases = [
      [{ tampered: true }, 'The update package does not match its signature.'],
      [{ wrongKey: true }, 'The update package is signed with a key that is not trusted.'],
      [{ signedAs: '9.1.0' }, 'The update package\'s signature is not for version 9.2.0.'],
      [{ signedFor: 'another' },
        `The update package's signature is not for this computer's processor (${PROCESSOR}).`],
      [{ package: programForAnotherProcessor() },
        `The update package is a program for another processor than this computer's (${PROCESSOR}).`],
    ];
    for (const [how, text] of cases) {
      await updates.offer({ version: '9.2.0', ...how });
      assert.equal((await act('check')).value.phase, 'available');
      assert.deepEqual(await act('download'), { ok: false, error: text });
      assert.equal((await act('status')).value.message, `Download failed: ${text}`);
    }
    await updates.offer({ version: '9.2.0' });
    updates.failPackage(404);
    assert.equal((await act('download')).error, 'Download request failed with status: 404 Not Found');
    updates.failPackage(302);
    assert.equal((await act('download')).error, 'Download request failed with status: 302 Found');
    assert.equal((await act('install')).error, 'Download an update first.');
    updates.failCheck(503);
    assert.equal((await act('check')).value.message,
      'Unable to check for updates: The update server answered with status: 503 Service Unavailable');
  });
});

// SIGTERM ends the host's event loop as closing the last window ends the
// program's: a download that would hold out for many seconds more is
// stopped, and the process ends within the bound, having installed nothing.
test('a host stopped during a download ends within two seconds', async () => {
  const installedBefore = await updates.installedPackage();
  const host = await startHost({ args: updates.hostArgs });
  const act = (action) => host.invoke('main', 'updater_action', { action });
  await updates.offer({ version: '9.3.0', package: Buffer.alloc(64 * 1024, 7), stalled: true });
  assert.equal((await act('check')).value.phase, 'available');
  // The host ends before it can answer.
  const download = act('download').catch((error) => error);
  const deadline = Date.now() + PATIENCE_MS;
  while ((await act('status')).value.percent !== 50) {
    assert.ok(Date.now() < deadline, 'the download never reached half of the package');
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }

  const stopping = Date.now();
  const stopped = host.stop();
  await host.exited;
  const took = Date.now() - stopping;
  await stopped;
  await download;
  assert.ok(took < STOP_BOUND_MS, `the host took ${took} ms to end`);
  assert.deepEqual(await updates.installedPackage(), installedBefore);
});
