'use strict';

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { createPage, pageValue, runScripts } = require('./page-context.js');

// One row per wrapper: its parameters, the command it sends and what it sends
// as arguments: the named keys in order, 'none' (no second argument at all) or
// 'itself' (the one parameter, passed through untouched).
const WRAPPERS = [
  ['registerBusiness', ['details', 'email'], 'register_business_portal', ['details', 'email']],
  ['updaterAction', ['action'], 'updater_action', ['action']],
  ['googleLogin', [], 'auth_google_login', 'none'],
  ['completeGoogleSetup', ['params'], 'auth_complete_google_setup', 'itself'],
  ['resetAppData', [], 'reset_app_data', 'none'],
  ['cloudLogin', ['email', 'password'], 'auth_cloud_login', ['email', 'password']],
  [
    'cloudSignup',
    ['name', 'email', 'password', 'phone', 'businessName', 'category'],
    'auth_cloud_signup',
    ['name', 'email', 'password', 'phone', 'businessName', 'category'],
  ],
  ['authStatus', [], 'auth_status', 'none'],
  ['register', ['email', 'password', 'details'], 'auth_register', ['email', 'password', 'details']],
  ['login', ['email', 'password'], 'auth_login', ['email', 'password']],
  ['logout', [], 'auth_logout', 'none'],
  ['changePassword', ['current', 'next'], 'auth_password', ['current', 'next']],
  ['load', [], 'load_bookings', 'none'],
  ['save', ['data'], 'save_bookings', ['data']],
  ['backupStatus', [], 'backup_status', 'none'],
  ['backupRun', ['force'], 'backup_run', ['force']],
  ['backupConfigure', ['settings'], 'backup_configure', ['settings']],
  ['backupChooseFolder', [], 'backup_choose_folder', 'none'],
  ['backupRestore', ['id'], 'backup_restore', ['id']],
  ['export', ['data'], 'export_backup', ['data']],
  ['exportReport', ['bytes', 'filename'], 'export_report', ['bytes', 'filename']],
  ['exportCustomerPass', ['bytes'], 'export_customer_pass', ['bytes']],
].map(([wrapper, parameters, command, sent]) => ({ wrapper, parameters, command, sent }));

// A host object like the desktop layer's: it records every call, with the
// object it was called on, and answers with whatever `answer` gives.
function recordingHost(answer = () => new Promise(() => {})) {
  const calls = [];
  const core = {
    invoke(...args) {
      calls.push({ receiver: this, args });
      return answer(...args);
    },
  };
  return { host: { core }, calls };
}

function loadBridge(globals) {
  return runScripts(createPage(globals), 'desktop-bridge.js');
}

// Distinct objects, so that identity shows which parameter went where.
function markedValues(parameters) {
  return parameters.map((name) => ({ parameter: name }));
}

describe('desktop bridge in a plain browser', () => {
  test('defines no desktop object and leaves nativeHost undefined', () => {
    const page = loadBridge();
    assert.equal(pageValue(page, 'typeof window.desktop'), 'undefined');
    assert.equal(pageValue(page, 'typeof nativeHost'), 'undefined');
  });

  test('does not take a host object from anywhere but window.__ORVANE__', () => {
    const { host, calls } = recordingHost();
    const page = loadBridge({ core: host.core, host, __orvane__: host, ORVANE: host });
    assert.equal(pageValue(page, 'typeof window.desktop'), 'undefined');
    assert.equal(calls.length, 0);
  });
});

describe('desktop bridge with the host object', () => {
  test('sends nothing at load and adds only window.desktop to the window', () => {
    const { host, calls } = recordingHost();
    const page = createPage({ __ORVANE__: host });
    const before = new Set(Object.getOwnPropertyNames(page));
    runScripts(page, 'desktop-bridge.js');
    const added = Object.getOwnPropertyNames(page).filter((name) => !before.has(name));
    assert.deepEqual(added.filter((name) => name !== 'nativeHost'), ['desktop']);
    assert.equal(calls.length, 0);
  });

  test('keeps the host in nativeHost, visible to the scripts loaded after it', () => {
    const { host } = recordingHost();
    const page = loadBridge({ __ORVANE__: host });
    assert.equal(pageValue(page, 'nativeHost'), host);
  });

  test('offers exactly the wrappers of the command table', () => {
    const { host } = recordingHost();
    const desktop = pageValue(loadBridge({ __ORVANE__: host }), 'window.desktop');
    const names = Object.keys(desktop).sort();
    assert.deepEqual(names, WRAPPERS.map((row) => row.wrapper).sort());
    for (const name of names) assert.equal(typeof desktop[name], 'function', name);
  });

  for (const { wrapper, parameters, command, sent } of WRAPPERS) {
    test(`${wrapper} sends ${command} and returns the host's promise`, () => {
      const hostPromise = Promise.resolve('answer');
      const { host, calls } = recordingHost(() => hostPromise);
      const desktop = pageValue(loadBridge({ __ORVANE__: host }), 'window.desktop');
      const values = markedValues(parameters);
      // A surplus argument must never reach the host.
      const returned = desktop[wrapper](...values, { surplus: true });

      assert.equal(returned, hostPromise);
      assert.equal(calls.length, 1);
      const [{ receiver, args }] = calls;
      assert.equal(receiver, host.core, 'invoke keeps the host as its receiver');
      assert.equal(args[0], command);
      if (sent === 'none') {
        assert.equal(args.length, 1, 'no arguments object is sent');
      } else if (sent === 'itself') {
        assert.equal(args.length, 2);
        assert.equal(args[1], values[0], 'the parameter object is passed through unchanged');
      } else {
        assert.equal(args.length, 2);
        assert.deepEqual([...Object.keys(args[1])], sent);
        sent.forEach((key, index) => assert.equal(args[1][key], values[index], key));
      }
    });
  }

  test('wrappers hold no state: each call sends afresh with its own arguments', () => {
    const { host, calls } = recordingHost(() => Promise.resolve(null));
    const desktop = pageValue(loadBridge({ __ORVANE__: host }), 'window.desktop');
    desktop.login('a@example.com', 'first');
    desktop.login('b@example.com', 'second');
    assert.deepEqual(
      calls.map(({ args }) => [args[0], args[1].email, args[1].password]),
      [
        ['auth_login', 'a@example.com', 'first'],
        ['auth_login', 'b@example.com', 'second'],
      ],
    );
  });
});

describe('desktop bridge answers', () => {
  for (const { wrapper, parameters } of WRAPPERS) {
    test(`${wrapper} resolves with the answer and rejects with the error text`, async () => {
      let outcome;
      const { host } = recordingHost(() => outcome());
      const desktop = pageValue(loadBridge({ __ORVANE__: host }), 'window.desktop');
      const values = markedValues(parameters);

      const answer = { answered: wrapper };
      outcome = () => Promise.resolve(answer);
      assert.equal(await desktop[wrapper](...values), answer);

      outcome = () => Promise.reject('Your workspace is still starting.');
      await assert.rejects(desktop[wrapper](...values), (error) => {
        assert.equal(error, 'Your workspace is still starting.');
        return true;
      });
    });
  }
});
