// The crash test of saving: orvane-headless is killed with SIGKILL at random
// moments while it saves booking documents (100 to 19,000 appointments, each
// save different), writes automatic backups with rotation, restores them,
// and writes the owner's account and the backup settings. After every kill
// the files it left are read, the host is started again on the same folders,
// and the test checks that
// - every JSON file it keeps parses, every backup and the bookings.json copy
//   hold one whole document;
// - the owner signs in and the store answers the last acknowledged document
//   or the one whose save or restore was under way, never an older one and
//   never a mix of two;
// - nothing answers "damaged", and no temporary file outlives the start
//   where a later start could take it for data.
//
//   node tests/crash/save-crash.mjs [--kills N] [--lanes L] [--seed S]
//
// The kills come in rounds of 25, each a new host on a fresh scratch folder
// from its registration on; lanes run rounds side by side. ORVANE_HEADLESS
// names the host. The last line of the output is the figures as JSON; the
// status is 1 when anything was lost or damaged.

import { readdir, readFile, rm, stat } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { FIXED_NOW } from '../pages/support/documents.mjs';
import { makeHostFolders } from '../pages/support/host.mjs';
import { documentText, identify, SIZES } from './crash-documents.mjs';
import { EntryEvents, startCrashHost } from './crash-host.mjs';

const OWNER = Object.freeze({
  email: 'owner@crash-studio.example',
  details: Object.freeze({ ownerName: 'Cara Crash', business: 'Crash Studio', category: 'Salon', phone: '0771234567' }),
});
const WRONG_CREDENTIALS = 'Email or password is incorrect.';
const TEMP_NAME = /^\.tmp[A-Za-z0-9]{6}$/;
const BACKUP_NAME = /^orvane-auto-.*\.json$/;
// An automatic backup is due after every save that follows a clock advance
// past the interval.
const BACKUP_INTERVAL_HOURS = 1;
const ADVANCE_SECONDS = 3601;
// A round starts from a fresh folder, so that registrations are killed too.
const KILLS_PER_ROUND = 25;
// Commands sent in full before the one the kill aims at.
const MOST_COMMANDS_BEFORE_KILL = 3;
// The kill lands within this share of a command's usual length; a command
// that runs shorter than usual has the kill fall between commands.
const KILL_REACH = 1;
// A kill aimed at an entry lands at once or up to this much after it.
const MOST_MS_AFTER_ENTRY = 3;

// mulberry32: a small seeded generator, so a seed replays the same choices.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function wallText(seconds) {
  return new Date(Date.parse(`${FIXED_NOW}Z`) + seconds * 1000).toISOString().slice(0, 19);
}

// Every regular file under `folder`, as paths.
async function filesUnder(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

class Figures {
  kills = 0;
  acknowledgedSaves = 0;
  acknowledgedRestores = 0;
  acknowledgedBackups = 0;
  acknowledgedAccountWrites = 0;
  acknowledgedSettingsWrites = 0;
  lostSaves = 0;
  damagedFiles = 0;
  otherFaults = 0;
  killedDuring = {};
  examples = [];

  fault(kind, text) {
    this[kind] += 1;
    if (this.examples.length < 30) this.examples.push(`${kind}: ${text}`);
  }

  killed(during) {
    this.kills += 1;
    this.killedDuring[during] = (this.killedDuring[during] ?? 0) + 1;
  }
}

// One round: one host on a fresh scratch folder, from its registration on,
// killed `kills` times.
class Round {
  #random;
  #figures;
  #name;
  #folders;
  #host = null;
  #entries = null;
  #checked = new Map();        // path -> what the file was when last read
  #estimates;
  #sizes = new Map();          // serial -> appointments
  #serial = 0;                 // the last save sent
  #stored = null;              // the serial load_bookings must answer
  #password = 'crash owner password 0';
  #passwords = 0;
  #registered = false;
  #configured = false;
  #clockSeconds = 0;

  // `estimates` (command -> usual milliseconds) are shared by every round,
  // so that a round's first kills already aim inside its commands.
  constructor(name, seed, figures, estimates) {
    this.#name = name;
    this.#random = generator(seed);
    this.#figures = figures;
    this.#estimates = estimates;
  }

  #pick(choices) { return choices[Math.floor(this.#random() * choices.length)]; }

  #fault(kind, text) { this.#figures.fault(kind, `${this.#name}: ${text}`); }

  async run(kills) {
    this.#folders = await makeHostFolders('orvane-crash-');
    this.#entries = new EntryEvents(this.#folders.data);
    try {
      let underWay = {};
      for (let kill = 0; kill < kills; kill += 1) {
        if (!(await this.#start(underWay))) return;
        underWay = await this.#workUntilKilled();
        await this.#checkFiles('after the kill');
      }
      // The last kill is judged by one more start.
      if (kills > 0) await this.#start(underWay);
    } catch (error) {
      // A host that stops answering by itself ends the round.
      this.#fault('otherFaults', `${error.message}; the host said: ${this.#host?.stderr() ?? ''}`);
    } finally {
      await this.#host?.kill();
      this.#entries.close();
      await rm(this.#folders.root, { recursive: true, force: true });
    }
  }

  // Starts the host again and checks what the last kill left; false when
  // the host did not start, which ends the round.
  async #start(underWay) {
    try {
      this.#host = await startCrashHost(this.#folders);
    } catch (error) {
      this.#fault('otherFaults', `the host did not start: ${error.message}`);
      return false;
    }
    await this.#host.setClock({ now: wallText(this.#clockSeconds) });
    // The pages' first question, which reads the workspace's profile.
    const status = await this.#host.invoke('auth_status');
    if (!status.ok) this.#fault('damagedFiles', `auth_status answered ${status.error}`);
    if (!this.#registered) return true;
    await this.#signInAfterKill(underWay);
    await this.#checkStore(underWay);
    // What the pages do after a sign-in: a backup when one is due.
    const backups = await this.#host.invoke('backup_run', { force: false });
    if (!backups.ok) {
      this.#fault('damagedFiles', `backup_run answered ${backups.error}`);
    } else if (backups.value.files.some(({ id }) => TEMP_NAME.test(id))) {
      this.#fault('damagedFiles', 'the backup listing shows a temporary file');
    }
    await this.#checkNoLeftovers();
    return true;
  }

  async #signInAfterKill(underWay) {
    for (const password of [this.#password, underWay.password].filter(Boolean)) {
      const answer = await this.#host.invoke('auth_login', { email: OWNER.email, password });
      if (answer.ok) {
        this.#password = password;
        return;
      }
      if (answer.error !== WRONG_CREDENTIALS) {
        this.#fault('damagedFiles', `sign-in answered ${answer.error}`);
        return;
      }
    }
    this.#fault('damagedFiles', 'neither the old nor the new password signs in');
  }

  async #checkStore(underWay) {
    const answer = await this.#host.invoke('load_bookings');
    if (!answer.ok) {
      this.#fault('damagedFiles', `load_bookings answered ${answer.error}`);
      return;
    }
    const allowed = new Set([this.#stored, underWay.serial].filter((serial) => serial !== undefined));
    if (answer.value === null) {
      if (!allowed.has(null)) this.#fault('lostSaves', `no document; save ${this.#stored} was acknowledged`);
      return;
    }
    const { serial, whole, why } = identify(answer.value, this.#sizes);
    if (!whole) {
      this.#fault('damagedFiles', `load_bookings answered a mixed document: ${why}`);
    } else if (!allowed.has(serial)) {
      this.#fault('lostSaves', `load_bookings answered save ${serial}; expected ${[...allowed].join(' or ')}`);
    } else {
      this.#stored = serial;
    }
  }

  // Every JSON file the host keeps parses; backups and the bookings.json
  // copy hold whole documents. A file is read again only when it changed,
  // so that a damaged one counts once and unchanged backups cost nothing.
  async #checkFiles(when) {
    for (const file of await filesUnder(this.#folders.root)) {
      const name = path.basename(file);
      if (TEMP_NAME.test(name) || !name.endsWith('.json')) continue;
      const { ino, size, mtimeMs, ctimeMs } = await stat(file);
      const signature = `${ino} ${size} ${mtimeMs} ${ctimeMs}`;
      if (this.#checked.get(file) === signature) continue;
      this.#checked.set(file, signature);
      let value;
      try {
        value = JSON.parse(await readFile(file, 'utf8'));
      } catch (error) {
        this.#fault('damagedFiles', `${when}, ${path.relative(this.#folders.root, file)} does not parse: ${error.message}`);
        continue;
      }
      const document = BACKUP_NAME.test(name) ? value.data : name === 'bookings.json' ? value : undefined;
      if (document === undefined) continue;
      const { whole, why } = identify(document, this.#sizes);
      if (!whole) this.#fault('damagedFiles', `${when}, ${path.relative(this.#folders.root, file)} is not one whole save: ${why}`);
    }
  }

  // A start, a sign-in and the backup check that follows it sweep what
  // interrupted writes left.
  async #checkNoLeftovers() {
    for (const file of await filesUnder(this.#folders.root)) {
      if (TEMP_NAME.test(path.basename(file))) {
        this.#fault('damagedFiles', `a temporary file outlived the start: ${path.relative(this.#folders.root, file)}`);
      }
    }
  }

  // Sends a few commands in full, then one more and kills the host while it
  // runs (or just after). Answers what was under way: { serial, password }.
  async #workUntilKilled() {
    if (!this.#registered) return this.#register();
    if (!this.#configured) await this.#settle(this.#configure());
    const before = Math.floor(this.#random() * (MOST_COMMANDS_BEFORE_KILL + 1));
    for (let turn = 0; turn < before; turn += 1) await this.#settle(await this.#nextCommand());
    return this.#killDuring(await this.#nextCommand());
  }

  async #register() {
    const command = {
      kind: 'registration',
      guessMs: 300,
      send: () => this.#host.invoke('auth_register', { ...OWNER, password: this.#password }),
      acknowledge: () => { this.#registered = true; },
      underWay: () => ({}),
    };
    if (this.#random() < 0.5) return this.#killDuring(command);
    const answer = await command.send();
    // A registration killed before may have finished on disk.
    if (answer.ok || this.#registeredBefore(answer)) command.acknowledge();
    else this.#fault('otherFaults', `auth_register answered ${answer.error}`);
    const login = await this.#host.invoke('auth_login', { email: OWNER.email, password: this.#password });
    if (!login.ok) this.#fault('otherFaults', `auth_login answered ${login.error}`);
    return this.#workUntilKilled();
  }

  #registeredBefore(answer) { return /already has a local login/.test(answer.error ?? ''); }

  // Runs `command` in full and checks its answer.
  async #settle(command) {
    await this.#entries.watchNewFolders();
    const started = performance.now();
    const entriesBefore = this.#entries.count;
    const answer = await command.send();
    this.#measure(command, performance.now() - started, this.#entries.count - entriesBefore);
    if (answer.ok) command.acknowledge(answer.value);
    else this.#fault('otherFaults', `${command.kind} answered ${answer.error}`);
  }

  // Kills the host while `command` runs: after a random share of its usual
  // length, or (every other time) at once or a moment after one of the
  // entries it usually changes on disk, picked at random. A command that
  // answers first is acknowledged, and the kill falls between commands.
  async #killDuring(command) {
    const usual = this.#usual(command);
    const byEntry = this.#random() < 0.5;
    const delay = this.#random() * KILL_REACH * usual.ms;
    const entry = 1 + Math.floor(this.#random() * Math.max(1, Math.floor(usual.entries)));
    const afterEntry = this.#random() < 0.5 ? 0 : this.#random() * MOST_MS_AFTER_ENTRY;
    await this.#entries.watchNewFolders();
    const started = performance.now();
    const entriesBefore = this.#entries.count;
    let answer;
    const sent = command.send().then((value) => { answer = value; }, () => {});
    const moment = byEntry
      ? this.#entries.reached(entriesBefore + entry).then(() => (afterEntry ? sleep(afterEntry) : undefined))
      : sleep(delay);
    await Promise.race([moment, sent]);
    if (answer === undefined) {
      await this.#host.kill();
      await sent;
      this.#figures.killed(command.kind);
      return command.underWay();
    }
    this.#measure(command, performance.now() - started, this.#entries.count - entriesBefore);
    if (answer.ok || (command.kind === 'registration' && this.#registeredBefore(answer))) {
      command.acknowledge(answer.value);
    } else {
      this.#fault('otherFaults', `${command.kind} answered ${answer.error}`);
    }
    await this.#host.kill();
    this.#figures.killed('between commands');
    return {};
  }

  // { ms, entries }: how long `command` usually runs and how many changes
  // it makes on disk, from the commands that ran in full.
  #usual(command) {
    return this.#estimates.get(command.key ?? command.kind) ??
      { ms: command.guessMs ?? 50, entries: 1 };
  }

  #measure(command, ms, entries) {
    const key = command.key ?? command.kind;
    const before = this.#estimates.get(key);
    this.#estimates.set(key, before === undefined
      ? { ms, entries }
      : { ms: before.ms * 0.8 + ms * 0.2, entries: before.entries * 0.8 + entries * 0.2 });
  }

  async #nextCommand() {
    const roll = this.#random();
    if (roll < 0.45) return this.#save();
    if (roll < 0.6) return this.#backup();
    if (roll < 0.72) return this.#restore();
    if (roll < 0.82) return this.#configure();
    if (roll < 0.9) return this.#changePassword();
    return this.#load();
  }

  async #save() {
    const backupDue = this.#random() < 0.3;
    if (backupDue) {
      await this.#host.setClock({ advance: ADVANCE_SECONDS });
      this.#clockSeconds += ADVANCE_SECONDS;
    }
    const serial = ++this.#serial;
    const size = this.#pick(SIZES);
    this.#sizes.set(serial, size);
    const body = `{"window":"main","cmd":"save_bookings","args":{"data":${documentText(serial, size)}}}`;
    return {
      kind: backupDue ? 'save with automatic backup' : 'save',
      key: `save ${size} ${backupDue}`,
      guessMs: size / 10,
      send: () => this.#host.invokeText(body),
      acknowledge: () => {
        this.#stored = serial;
        this.#figures.acknowledgedSaves += 1;
      },
      underWay: () => ({ serial }),
    };
  }

  #backup() {
    return {
      kind: 'backup',
      key: `backup ${this.#sizes.get(this.#stored)}`,
      send: () => this.#host.invoke('backup_run', { force: true }),
      acknowledge: () => { this.#figures.acknowledgedBackups += 1; },
      underWay: () => ({}),
    };
  }

  // A restore of a listed copy; the copy's document is read from its file
  // first, so that the test knows which save it holds.
  async #restore() {
    const status = await this.#host.invoke('backup_status');
    if (!status.ok || status.value.files.length === 0) return this.#backup();
    const { id } = this.#pick(status.value.files);
    const file = JSON.parse(await readFile(path.join(status.value.directory, id), 'utf8'));
    const { serial } = identify(file.data, this.#sizes);
    return {
      kind: 'restore',
      key: `restore ${file.data.appointments.length}`,
      send: () => this.#host.invoke('backup_restore', { id }),
      acknowledge: () => {
        this.#stored = serial;
        this.#figures.acknowledgedRestores += 1;
      },
      underWay: () => ({ serial }),
    };
  }

  #configure() {
    const keep = this.#pick([7, 8]);
    const settings = { enabled: true, intervalHours: BACKUP_INTERVAL_HOURS, keep, folder: null };
    return {
      kind: 'backup settings',
      send: () => this.#host.invoke('backup_configure', { settings }),
      acknowledge: () => {
        this.#configured = true;
        this.#figures.acknowledgedSettingsWrites += 1;
      },
      underWay: () => ({}),
    };
  }

  #changePassword() {
    this.#passwords += 1;
    const next = `crash owner password ${this.#passwords}`;
    const current = this.#password;
    return {
      kind: 'password',
      send: () => this.#host.invoke('auth_password', { current, next }),
      acknowledge: () => {
        this.#password = next;
        this.#figures.acknowledgedAccountWrites += 1;
      },
      underWay: () => ({ password: next }),
    };
  }

  #load() {
    return {
      kind: 'load',
      key: `load ${this.#sizes.get(this.#stored)}`,
      send: () => this.#host.invoke('load_bookings'),
      acknowledge: (value) => {
        if (value === null && this.#stored === null) return;
        const { serial, whole, why } = identify(value, this.#sizes);
        if (!whole || serial !== this.#stored) {
          this.#fault('otherFaults', `load_bookings answered save ${serial} (${why}); expected ${this.#stored}`);
        }
      },
      underWay: () => ({}),
    };
  }
}

function options() {
  const { values } = parseArgs({
    options: {
      kills: { type: 'string', default: '50' },
      lanes: { type: 'string', default: '1' },
      seed: { type: 'string' },
    },
  });
  const seed = values.seed === undefined ? Math.floor(Math.random() * 2 ** 31) : Number(values.seed);
  return { kills: Number(values.kills), lanes: Number(values.lanes), seed };
}

async function main() {
  const { kills, lanes, seed } = options();
  console.log(`crash test: ${kills} kills in ${lanes} lanes, seed ${seed}`);
  const figures = new Figures();
  const started = Date.now();
  const progress = setInterval(() => {
    console.log(`  ${figures.kills} kills, ${figures.acknowledgedSaves} acknowledged saves, ` +
      `${Math.round((Date.now() - started) / 1000)} s`);
  }, 30_000);
  try {
    // Each lane takes the next round until none is left; a round's choices
    // follow from the seed and its number alone.
    const rounds = Math.ceil(kills / KILLS_PER_ROUND);
    let next = 0;
    const estimates = new Map();
    const lane = async () => {
      for (let round = next++; round < rounds; round = next++) {
        const share = Math.min(KILLS_PER_ROUND, kills - round * KILLS_PER_ROUND);
        await new Round(`round ${round}`, seed + round * 7919, figures, estimates).run(share);
      }
    };
    await Promise.all(Array.from({ length: lanes }, lane));
  } finally {
    clearInterval(progress);
  }
  const seconds = Math.round((Date.now() - started) / 1000);
  for (const example of figures.examples) console.log(`  ${example}`);
  console.log(`kills ${figures.kills} (${Object.entries(figures.killedDuring).map(([k, n]) => `${n} during ${k}`).join(', ')})`);
  console.log(`acknowledged saves ${figures.acknowledgedSaves}, restores ${figures.acknowledgedRestores}, ` +
    `backups ${figures.acknowledgedBackups}, account writes ${figures.acknowledgedAccountWrites}, ` +
    `backup settings writes ${figures.acknowledgedSettingsWrites}`);
  console.log(`lost saves ${figures.lostSaves}, damaged files ${figures.damagedFiles}, other faults ${figures.otherFaults}, ` +
    `seed ${seed}, ${seconds} s`);
  const { examples, ...counts } = figures;
  console.log(JSON.stringify({ seed, seconds, ...counts }));
  if (figures.lostSaves + figures.damagedFiles + figures.otherFaults > 0) process.exitCode = 1;
}

await main();
