// The fake update server handed to the headless host the way the page
// suites do it (startFakeUpdateServer().hostArgs): the host trusts the
// server's test authority and minisign key, checks, downloads with the
// signature checked, and a test install writes the package (once it passed
// the self-check) to the server's scratch file and holds the call as a
// restart would. Release notes come back as the data they were. A large
// package is held in the host's memory once. Stopping the host stops a
// download it runs.

import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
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
    await body((action) => host.invoke('main', 'updater_action', { action }), host);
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

// The resident memory of process `pid` in bytes: now and at its peak since
// the peak was last reset.
async function residentMemory(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const kib = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]);
  return { now: kib('VmRSS') * 1024, peak: kib('VmHWM') * 1024 };
}

// A large package is held once: it grows in one buffer as it arrives and is
// kept in that buffer, so the host's peak grows by about its size, not twice.
test('a large download is held in memory once', async () => {
  const size = 128 * 1024 * 1024;
  const bytes = Buffer.alloc(size);
  (await programForThisProcessor()).copy(bytes);
  await updates.offer({ version: '9.4.0', package: bytes });
  await withHost(async (act, host) => {
    assert.equal((await act('check')).value.phase, 'available');
    const before = await residentMemory(host.child.pid);
    await writeFile(`/proc/${host.child.pid}/clear_refs`, '5'); // the peak starts again from now

    assert.equal((await act('download')).value.phase, 'ready');

    const after = await residentMemory(host.child.pid);
    const grown = (after.peak - before.now) / size;
    assert.ok(grown < 1.5, `the peak grew by ${grown.toFixed(2)} times the package's size`);
    assert.ok(after.now - before.now > size / 2, 'the package is not held');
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
