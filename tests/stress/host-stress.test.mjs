// Many commands at once through the headless host, for a bounded time:
// sixteen clients on connections of their own send sign-ins and sign-outs,
// saves, loads, window queries and the launch hand-over, so that the host's
// request threads, the core's worker pool and its main thread all run
// together. Every answer is checked against what that command may answer
// while the others run; afterwards the host must still answer, hold the last
// saved document, and end with status 0 (built with ThreadSanitizer, a race
// it saw makes that status 66 and its report part of the failure).
//
// ORVANE_HEADLESS names the host; ORVANE_STRESS_SECONDS the run's length
// (30 by default).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { OWNER, signIn } from '../pages/support/desk.mjs';
import { BookingDocument, FIXED_NOW } from '../pages/support/documents.mjs';
import { startHost } from '../pages/support/host.mjs';

const SECONDS = Number(process.env.ORVANE_STRESS_SECONDS ?? 30);
const CLIENTS = 16;
const SIGNED_OUT = 'Please sign in to your workspace.';
const SIGNED_IN_ALREADY = 'Sign out before changing accounts.';

// A valid document whose client carries `mark`, so that a load can tell
// which save it sees.
function documentMarked(mark) {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567', notes: mark })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera',
      inDays: 1, time: '10:00' })
    .build();
}

// What went wrong, by command: a few examples each, to read in the failure.
class Findings {
  counts = new Map();
  wrong = [];

  note(cmd) { this.counts.set(cmd, (this.counts.get(cmd) ?? 0) + 1); }

  wrongAnswer(cmd, answer) {
    if (this.wrong.length < 20) this.wrong.push(`${cmd}: ${JSON.stringify(answer).slice(0, 300)}`);
  }
}

function isRefusal(answer, ...texts) {
  return answer.ok === false && texts.includes(answer.error);
}

// Each entry sends one command and says whether its answer is one that
// command may give while everything else runs.
function workload(host, saved) {
  let saves = 0;
  return [
    ['auth_status', async () => {
      const answer = await host.invoke('main', 'auth_status');
      return [answer, answer.ok && typeof answer.value.signedIn === 'boolean'];
    }],
    ['load_bookings', async () => {
      const answer = await host.invoke('main', 'load_bookings');
      const mark = answer.value?.clients?.[0]?.notes;
      return [answer, (answer.ok && saved.has(mark)) || isRefusal(answer, SIGNED_OUT)];
    }],
    ['save_bookings', async () => {
      saves += 1;
      const mark = `save ${saves}`;
      saved.add(mark);
      const answer = await host.invoke('main', 'save_bookings', { data: documentMarked(mark) });
      return [answer, (answer.ok && answer.value === null) || isRefusal(answer, SIGNED_OUT)];
    }],
    ['plugin:window|is_visible', async () => {
      const answer = await host.invoke('main', 'plugin:window|is_visible');
      return [answer, answer.ok && typeof answer.value === 'boolean'];
    }],
    ['plugin:app|version', async () => {
      const answer = await host.invoke('splash', 'plugin:app|version');
      return [answer, answer.ok && typeof answer.value === 'string'];
    }],
    ['splash_can_enter', async () => {
      const answer = await host.invoke('splash', 'splash_can_enter');
      return [answer, answer.ok && typeof answer.value === 'boolean'];
    }],
  ];
}

// Signs out and in again, over and over: the other clients meet a session
// that changes under them.
async function signOutAndIn(host, until, findings) {
  while (Date.now() < until) {
    const out = await host.invoke('main', 'auth_logout');
    findings.note('auth_logout');
    if (!out.ok) findings.wrongAnswer('auth_logout', out);
    const back = await host.invoke('main', 'auth_login',
      { email: OWNER.email, password: OWNER.password });
    findings.note('auth_login');
    if (!back.ok && !isRefusal(back, SIGNED_IN_ALREADY)) findings.wrongAnswer('auth_login', back);
  }
}

// The launch hand-over, once, while everything else runs: the splash says it
// is ready, the workspace finishes the launch, and the splash enters (or was
// closed by the hand-over first).
async function launch(host, findings) {
  const ready = await host.invoke('splash', 'splash_ready');
  findings.note('splash_ready');
  if (!ready.ok) findings.wrongAnswer('splash_ready', ready);
  const finished = host.invoke('main', 'finish_launch');
  const entered = await host.invoke('splash', 'splash_enter');
  findings.note('splash_enter');
  const closed = 'The window "splash" is closed.';
  if (!entered.ok && !isRefusal(entered, 'Your workspace is still starting.', closed)) {
    findings.wrongAnswer('splash_enter', entered);
  }
  const done = await finished;
  findings.note('finish_launch');
  if (!done.ok) findings.wrongAnswer('finish_launch', done);
}

async function client(host, commands, offset, until, findings) {
  for (let turn = offset; Date.now() < until; turn += 1) {
    const [cmd, send] = commands[turn % commands.length];
    const [answer, fits] = await send();
    findings.note(cmd);
    if (!fits) findings.wrongAnswer(cmd, answer);
  }
}

test(`${CLIENTS} clients send commands at once for ${SECONDS} s, and the host holds`, async () => {
  const host = await startHost();
  let stopped = false;
  try {
    await host.setClock({ now: FIXED_NOW });
    const saved = new Set(['first']);
    await signIn(host, documentMarked('first'));
    const findings = new Findings();
    const commands = workload(host, saved);
    const until = Date.now() + SECONDS * 1000;

    await Promise.all([
      launch(host, findings),
      signOutAndIn(host, until, findings),
      ...Array.from({ length: CLIENTS - 2 }, (_, index) => client(host, commands, index, until, findings)),
    ]);

    const answered = [...findings.counts].map(([cmd, count]) => `${cmd} ${count}`).join(', ');
    console.log(`answers: ${answered}`);
    assert.deepEqual(findings.wrong, [], `unexpected answers (of ${answered})`);
    for (const [cmd] of commands) assert.ok(findings.counts.get(cmd) > 0, `${cmd} never ran`);

    // Still answering, signed in, with one of the saved documents.
    const login = await host.invoke('main', 'auth_login', { email: OWNER.email, password: OWNER.password });
    assert.ok(login.ok || isRefusal(login, SIGNED_IN_ALREADY), JSON.stringify(login));
    const loaded = await host.invoke('main', 'load_bookings');
    assert.equal(loaded.ok, true, JSON.stringify(loaded));
    assert.ok(saved.has(loaded.value.clients[0].notes), loaded.value.clients[0].notes);
    stopped = true;
    assert.deepEqual(await host.stop(), { code: 0, signal: null });
  } finally {
    if (!stopped) await host.stop().catch(() => {});
  }
});
