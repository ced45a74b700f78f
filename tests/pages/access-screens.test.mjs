// The access screens in a real browser against the real core: the first
// start's sign-up (with the portal out of reach, so the business is registered
// on this computer), sign-in with its refusals and lock-out, sign-out, the
// Google option and its onboarding form, and the browser preview.

import assert from 'node:assert/strict';
import { readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe } from 'node:test';

import { sentCommand, sentCommands } from './support/browser.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';
import { startFakePortal, UNREACHABLE_PORTAL_ARGS } from './support/portal.mjs';
import { withPreviewPage } from './support/workspace-page.mjs';

const REMOTE_PREFIX = "Error invoking remote method 'auth_login': Error: ";
const WRONG_PASSWORD_TEXT = 'Email or password is incorrect.';
const LOCK_OUT_TEXT = 'Too many attempts. Please wait 30 seconds.';
const GOOGLE_CALLBACK = 'http://127.0.0.1:45455/callback';
const GOOGLE_USER = Object.freeze({
  email: 'mira@glow-studio.example', name: 'Mira <b>Glow</b>', picture: null,
});

const SIGN_UP = Object.freeze({
  ownerName: OWNER.details.ownerName,
  business: OWNER.details.business,
  category: OWNER.details.category,
  phone: OWNER.details.phone,
  email: OWNER.email,
  password: OWNER.password,
  confirm: OWNER.password,
});

const offline = { hostArgs: UNREACHABLE_PORTAL_ARGS };

// The main window once its start-up screen has gone and an access screen shows.
async function openAccess(openWindow) {
  const page = await openWindow('main');
  await page.locator('#startup-screen').waitFor({ state: 'hidden' });
  await page.locator('#auth-screen .auth-layout').waitFor();
  return page;
}

async function fill(page, formSelector, fields) {
  for (const [name, value] of Object.entries(fields)) {
    await page.locator(`${formSelector} [name="${name}"]`).fill(value);
  }
}

async function registerOwner(host) {
  const answer = await host.invoke('main', 'auth_register', OWNER);
  assert.equal(answer.ok, true, answer.error);
}

async function ownerStatus(host) {
  const answer = await host.invoke('main', 'auth_status');
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

async function commandNames(page) {
  return (await sentCommands(page)).map((entry) => entry.name);
}

// Waits for the workspace frame after a sign-in or sign-up.
async function workspaceShown(page) {
  await page.locator('.shell').waitFor();
  await page.waitForFunction(() => workspaceReady);
  assert.equal(await page.locator('#auth-screen').isHidden(), true);
}

async function headingOf(page) {
  return page.locator('#auth-screen h1').textContent();
}

// Photographs the screen as it stands in both themes and both widths.
async function photograph(page, screenshot, name) {
  // Without transitions each picture shows the theme as it has settled.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((choice) => applyTheme(choice), theme);
    for (const width of [1440, 600]) {
      await page.setViewportSize({ width, height: 900 });
      await screenshot(page, `${name}-${theme}-${width}`);
      const overflow = await page.evaluate(() =>
        document.documentElement.scrollWidth > document.documentElement.clientWidth);
      assert.equal(overflow, false, `${name} scrolls sideways at ${width} px (${theme})`);
    }
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.evaluate(() => applyTheme('light'));
  await page.emulateMedia({ reducedMotion: 'no-preference' });
}

// The URL the core asked the system browser to open for Google, once it has.
async function googleAuthorization(host) {
  for (let tries = 0; tries < 100; tries += 1) {
    const opened = await host.opened();
    const address = opened.find((url) => url.startsWith('https://accounts.google.com/'));
    if (address) return new URL(address);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the core never opened the Google sign-in');
}

// Answers the core's loopback listener as Google's redirect would.
async function googleRedirect(host, query) {
  const authorization = await googleAuthorization(host);
  const state = authorization.searchParams.get('state');
  const redirect = new URL(GOOGLE_CALLBACK);
  for (const [key, value] of Object.entries({ ...query, state })) redirect.searchParams.set(key, value);
  await fetch(redirect);
}

const browser = useBrowser();

describe('the access screens', () => {
  browser.test('a first start signs up on this computer when the portal is out of reach', async ({ host, openWindow, screenshot }) => {
    const page = await openAccess(openWindow);
    assert.equal(await headingOf(page), 'Create your workspace');
    assert.equal(await page.locator('[data-access="signup"]').getAttribute('aria-pressed'), 'true');
    await photograph(page, screenshot, 'sign-up');

    await fill(page, '#access-form', { ...SIGN_UP, confirm: 'another password' });
    await page.getByRole('button', { name: 'Create business account' }).click();
    await page.getByRole('alert').filter({ hasText: 'Your passwords do not match.' }).waitFor();
    assert.deepEqual((await commandNames(page)).filter((name) => name.startsWith('auth_') && name !== 'auth_status'), []);
    assert.equal((await ownerStatus(host)).configured, false);

    await fill(page, '#access-form', { confirm: SIGN_UP.password });
    await page.getByRole('button', { name: 'Create business account' }).click();
    await workspaceShown(page);
    assert.equal(await page.locator('#business-label').textContent(), 'Studio Lumen');
    assert.equal(await page.locator('#page-label').textContent(), 'Overview');

    const sent = await sentCommands(page);
    const signup = sent.find((entry) => entry.name === 'auth_cloud_signup');
    assert.match(signup.error, /^Unable to reach the Orvane Portal: /);
    assert.deepEqual(sent.find((entry) => entry.name === 'auth_register').args, {
      email: SIGN_UP.email, password: SIGN_UP.password,
      details: { ownerName: 'Ada Lumen', business: 'Studio Lumen', category: 'Salon', phone: '0771234567' },
    });
    const status = await ownerStatus(host);
    assert.deepEqual([status.configured, status.signedIn], [true, true]);

    const team = await page.evaluate(() => ({ staff: db.staff, roles: db.roles }));
    assert.deepEqual(team.staff.map(({ name, employeeCode }) => [name, employeeCode]),
      [['Ada Lumen', 'EMP-0001']]);
    assert.deepEqual(team.roles, ['Owner', 'Manager', 'Employee']);

    await page.getByRole('button', { name: 'Sign out ↗' }).click();
    await page.locator('#auth-screen .auth-layout').waitFor();
    assert.equal(await headingOf(page), 'Welcome back.');
    assert.equal(await page.locator('.shell').isHidden(), true);
    assert.equal(await page.locator('#business-label').textContent(), '');
    assert.equal((await ownerStatus(host)).signedIn, false);
  }, offline);

  browser.test('sign-in shows the core\'s refusal, locks out at the sixth try and opens on Overview', async ({ host, openWindow, screenshot }) => {
    await registerOwner(host);
    const page = await openAccess(openWindow);
    assert.equal(await headingOf(page), 'Welcome back.');
    const error = page.locator('#access-error');
    const submit = page.getByRole('button', { name: 'Sign in to workspace' });

    for (let attempt = 1; attempt <= 6; attempt += 1) {
      await fill(page, '#access-form', { email: OWNER.email, password: `wrong ${attempt}` });
      await submit.click();
      // The portal is asked last, so once it has refused the screen has its answer.
      await sentCommand(page, 'auth_cloud_login', { state: 'refused', count: attempt });
      const expected = attempt <= 5 ? WRONG_PASSWORD_TEXT : LOCK_OUT_TEXT;
      assert.equal(await error.textContent(), expected, `attempt ${attempt}`);
      assert.equal(await submit.isEnabled(), true);
      assert.equal(await page.locator('[data-access="signup"]').isEnabled(), true);
      if (attempt === 1) await photograph(page, screenshot, 'sign-in-error');
    }
    assert.equal(await error.getAttribute('role'), 'alert');

    await host.setClock({ advance: 31 });
    await fill(page, '#access-form', { email: OWNER.email, password: OWNER.password });
    await submit.click();
    await workspaceShown(page);
    assert.equal(await page.locator('#page-label').textContent(), 'Overview');
    assert.equal(await page.locator('#business-label').textContent(), 'Studio Lumen');
  }, offline);

  browser.test('a sign-in the saved data stops says what stopped it and where, never that the password is wrong', async ({ host, openWindow, screenshot }) => {
    await registerOwner(host);
    // A file in the businesses folder's place stops the read for any user,
    // root too, as a folder that may not be searched stops its owner.
    const entries = await readdir(host.folders.data, { recursive: true, withFileTypes: true });
    const owner = entries.find((entry) => entry.isFile() && entry.name === 'owner.json');
    const businessFolder = owner.parentPath ?? owner.path;
    await rm(path.dirname(businessFolder), { recursive: true });
    await writeFile(path.dirname(businessFolder), 'not a folder');
    const page = await openAccess(openWindow);
    // No businesses folder reads as a first start, which offers the sign-up.
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();

    await fill(page, '#access-form', { email: OWNER.email, password: OWNER.password });
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    const error = page.locator('#access-error');
    await page.waitForFunction(() => document.querySelector('#access-error').textContent !== '');
    assert.equal(await error.textContent(),
      `Cannot read saved data: Not a directory at path ${JSON.stringify(businessFolder)}`);
    assert.equal(await error.evaluate((shown) => shown.children.length), 0, 'shown as text');
    assert.equal(await error.evaluate((shown) => shown.scrollWidth <= shown.clientWidth), true,
      'the long path wraps inside its box');
    await screenshot(page, 'sign-in-read-failure');
  }, offline);

  browser.test('a sign-up with an address that already has a local login says so and registers nothing', async ({ host, openWindow }) => {
    await registerOwner(host);
    const page = await openAccess(openWindow);
    await page.getByRole('button', { name: 'Sign up', exact: true }).click();
    assert.equal(await headingOf(page), 'Create your workspace');
    await fill(page, '#access-form', { ...SIGN_UP, ownerName: 'Someone Else', business: 'Other Studio' });
    await page.getByRole('button', { name: 'Create business account' }).click();
    await page.getByRole('alert').filter({ hasText: 'This email already has a local login. Choose Sign in.' }).waitFor();
    assert.equal((await commandNames(page)).includes('auth_register'), false);
    assert.equal(await page.getByRole('button', { name: 'Create business account' }).isEnabled(), true);
  }, offline);

  browser.test('a remote-method error shows only the core\'s text', async ({ host, desktop, openWindow }) => {
    await registerOwner(host);
    const page = await openAccess(openWindow);
    desktop.refuse('auth_login', `${REMOTE_PREFIX}${WRONG_PASSWORD_TEXT}`);
    desktop.refuse('auth_cloud_login', 'Invalid email or password.');
    await fill(page, '#access-form', { email: OWNER.email, password: 'whatever it is' });
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    await page.getByRole('alert').filter({ hasText: WRONG_PASSWORD_TEXT }).waitFor();
    assert.equal(await page.locator('#access-error').textContent(), WRONG_PASSWORD_TEXT);

    // A text without the prefix, even one that mentions it later, stays whole.
    const unprefixed = `Storage failed: Error invoking remote method 'auth_login': disk full`;
    desktop.refuse('auth_login', unprefixed);
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    await page.waitForFunction((text) =>
      document.querySelector('#access-error')?.textContent === text, unprefixed);
  }, offline);

  browser.test('tabs rebuild the form in the other mode; the reveal button shows and hides the password', async ({ host, openWindow }) => {
    await registerOwner(host);
    const page = await openAccess(openWindow);
    const names = () => page.locator('#access-form input').evaluateAll(
      (inputs) => inputs.map((input) => input.name));
    assert.deepEqual(await names(), ['email', 'password']);
    await page.locator('#access-form [name="email"]').fill('typed@studio.example');

    await page.getByRole('button', { name: 'Sign up', exact: true }).click();
    assert.equal(await headingOf(page), 'Create your workspace');
    assert.deepEqual(await names(),
      ['ownerName', 'business', 'category', 'phone', 'email', 'password', 'confirm']);
    assert.equal(await page.locator('#access-form [name="email"]').inputValue(), '');
    assert.equal(await page.locator('#google-auth-label').textContent(), 'Sign up with Google');
    assert.deepEqual(await page.locator('.auth-field label').allTextContents(), ['Your full name',
      'Business name', 'Business type', 'Business phone (optional)', 'Email address', 'Password',
      'Confirm password']);

    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    assert.equal(await headingOf(page), 'Welcome back.');
    assert.equal(await page.locator('[data-access="login"]').getAttribute('aria-pressed'), 'true');
    assert.equal(await page.locator('#google-auth-label').textContent(), 'Sign in with Google');

    const password = page.locator('#access-form [name="password"]');
    const reveal = page.locator('#reveal-password');
    await password.fill('secret words');
    for (const [shown, text, type] of [[true, 'Hide', 'text'], [false, 'Show', 'password']]) {
      await reveal.click();
      assert.equal(await password.getAttribute('type'), type, `shown: ${shown}`);
      assert.equal(await reveal.textContent(), text);
      assert.equal(await reveal.getAttribute('aria-label'), `${text} password`);
    }
    assert.equal(await password.inputValue(), 'secret words');
  }, offline);

  // The owner types as soon as a screen shows: at start, where the start-up
  // screen has just uncovered it, and after each tab.
  browser.test('each access screen takes typing in its first field at once', async ({ host, openWindow }) => {
    await registerOwner(host);
    const page = await openAccess(openWindow);
    const screens = [
      [null, 'email', 'ada@studio.example'],
      ['Sign up', 'ownerName', 'Ada Lumen'],
      ['Sign in', 'email', 'owner@studio.example'],
    ];
    for (const [tab, name, typed] of screens) {
      if (tab) await page.getByRole('button', { name: tab, exact: true }).click();
      await page.keyboard.type(typed);
      assert.equal(await page.locator(`#access-form [name="${name}"]`).inputValue(), typed, tab ?? 'at start');
    }
  }, offline);

  browser.test('a cancelled Google sign-in restores the button and shows the core\'s text', async ({ host, openWindow }) => {
    const page = await openAccess(openWindow);
    const button = page.locator('#google-auth-design');
    await button.click();
    assert.equal(await page.locator('#google-auth-label').textContent(),
      'Opening browser for Google sign-in…');
    assert.equal(await button.isDisabled(), true);

    await googleRedirect(host, { error: 'access_denied' });
    await page.getByRole('alert').filter({ hasText: 'Google sign-in was cancelled. Please try again.' }).waitFor();
    assert.equal(await page.locator('#google-auth-label').textContent(), 'Sign up with Google');
    assert.equal(await button.isEnabled(), true);
  }, offline);

  describe('Google onboarding', () => {
    let portal;
    const withPortal = { hostArgs: [] };
    before(async () => {
      portal = await startFakePortal({
        '/api/booking/auth/google/exchange': { user: GOOGLE_USER },
        '/api/booking/register': { success: true },
      });
      withPortal.hostArgs = portal.hostArgs;
    });
    after(() => portal?.stop());

    async function openOnboarding(host, openWindow) {
      const page = await openAccess(openWindow);
      await page.locator('#google-auth-design').click();
      await googleRedirect(host, { code: 'google-code' });
      await page.locator('#google-setup-form').waitFor();
      return page;
    }

    const SETUP = Object.freeze({
      business: '  Glow Studio  ', category: ' Salon ', phone: '', password: 'glow master key',
      confirm: 'glow master key',
    });

    browser.test('the verified Google user sets up the business and enters the workspace', async ({ host, openWindow, screenshot }) => {
      const page = await openOnboarding(host, openWindow);
      assert.equal(await headingOf(page), 'Business details');
      // The name is shown as it came, never as markup.
      assert.equal(await page.locator('.auth-google-name').textContent(), GOOGLE_USER.name);
      assert.equal(await page.locator('.auth-google-name b').count(), 0);
      assert.equal(await page.locator('.auth-google-email').textContent(), GOOGLE_USER.email);
      assert.equal(await page.locator('#google-setup-form [name="ownerName"]').inputValue(), GOOGLE_USER.name);
      await photograph(page, screenshot, 'google-onboarding');

      const submit = page.locator('#google-setup-submit');
      await fill(page, '#google-setup-form', { ...SETUP, confirm: 'not the same key' });
      await submit.click();
      await page.getByRole('alert').filter({ hasText: 'Your passwords do not match.' }).waitFor();

      // Seven characters: refused on the page, nothing sent.
      await fill(page, '#google-setup-form', { password: 'seven77', confirm: 'seven77' });
      await submit.click();
      assert.equal(await page.locator('#google-setup-form [name="password"]')
        .evaluate((input) => input.validity.valid), false);
      assert.equal((await commandNames(page)).includes('auth_complete_google_setup'), false);

      await fill(page, '#google-setup-form', { ...SETUP, ownerName: '  Mira Glow ' });
      await submit.click();
      await workspaceShown(page);
      const setup = (await sentCommands(page)).find((entry) => entry.name === 'auth_complete_google_setup');
      assert.deepEqual(setup.args, {
        email: GOOGLE_USER.email, password: SETUP.password,
        details: { ownerName: 'Mira Glow', business: 'Glow Studio', category: 'Salon', phone: '' },
      });
      assert.equal(await page.locator('#business-label').textContent(), 'Glow Studio');
    }, withPortal);

    browser.test('a lost Google verification returns to sign-in with the core\'s text', async ({ host, openWindow }) => {
      const page = await openOnboarding(host, openWindow);
      // A setup for another address uses the verification up, as a second
      // window's attempt would.
      const other = await host.invoke('main', 'auth_complete_google_setup',
        { email: 'someone@else.example', password: 'another master key', details: { ownerName: 'X', business: 'Y', category: 'Z', phone: '' } });
      assert.equal(other.ok, false);

      await fill(page, '#google-setup-form', { ...SETUP, ownerName: 'Mira Glow' });
      await page.locator('#google-setup-submit').click();
      await page.getByRole('alert').filter({ hasText: 'Sign in with Google again to set up this business.' }).waitFor();
      assert.equal(await headingOf(page), 'Welcome back.');
      assert.equal(await page.locator('#google-auth-design').isEnabled(), true);
    }, withPortal);

    browser.test('"Return to sign in" leaves the onboarding form; both take typing in their first field', async ({ host, openWindow }) => {
      const page = await openOnboarding(host, openWindow);
      await page.keyboard.type('Glow Studio');
      assert.equal(await page.locator('#google-setup-form [name="business"]').inputValue(), 'Glow Studio');
      await page.getByRole('button', { name: '← Return to sign in' }).click();
      assert.equal(await headingOf(page), 'Welcome back.');
      assert.equal(await page.locator('#google-setup-form').count(), 0);
      await page.keyboard.type(GOOGLE_USER.email);
      assert.equal(await page.locator('#access-form [name="email"]').inputValue(), GOOGLE_USER.email);
    }, withPortal);
  });

  browser.test('an owner still signed in goes straight to the workspace; a refused sign-out keeps it', async ({ desktop, openWindow }) => {
    const page = await openWindow('main');
    await workspaceShown(page);
    assert.equal(await page.locator('#auth-screen').isHidden(), true);
    const signOut = page.getByRole('button', { name: 'Sign out ↗' });
    assert.equal(await page.locator('.header-right > :last-child').textContent(), 'Sign out ↗');

    desktop.refuse('auth_logout', 'The workspace is busy.');
    await signOut.click();
    await page.getByText('Could not sign out. Please try again.').waitFor();
    assert.equal(await page.locator('.shell').isVisible(), true);
    assert.equal(await page.evaluate(() => workspaceReady), true);

    desktop.allow('auth_logout');
    await signOut.click();
    await page.locator('#auth-screen .auth-layout').waitFor();
    assert.equal(await headingOf(page), 'Welcome back.');
    assert.equal(await page.evaluate(() => workspaceReady), false);
  }, { signedIn: true, ...offline });

  browser.test('an owner status that cannot be read leaves only the panel that says so', async ({ desktop, openWindow }) => {
    desktop.refuse('auth_status', 'Owner account is missing.');
    const page = await openWindow('main');
    await page.locator('#startup-screen').waitFor({ state: 'hidden' });
    const panel = page.locator('#auth-screen > .empty');
    assert.equal(await panel.textContent(),
      'Unable to read your owner account. Please restart the app. Your data has not been changed.');
    assert.equal(await page.locator('#auth-screen > *').count(), 1);
    assert.equal(await page.locator('.shell').isHidden(), true);
  });

  // The form is drawn by the settings page; here it is built as that page
  // builds it, to drive the access script's handler.
  browser.test('the password form changes the owner password through the core', async ({ host, openWindow }) => {
    const page = await openWindow('main');
    await workspaceShown(page);
    await page.evaluate(() => {
      const form = document.createElement('form');
      form.id = 'password-form';
      for (const name of ['current', 'next', 'confirm']) {
        const input = document.createElement('input');
        Object.assign(input, { name, type: 'password', required: true });
        form.append(input);
      }
      const error = document.createElement('p');
      error.id = 'password-error';
      const button = document.createElement('button');
      button.textContent = 'Update password';
      form.append(error, button);
      document.getElementById('content').append(form);
    });
    const error = page.locator('#password-error');
    const submit = async (fields) => {
      await fill(page, '#password-form', fields);
      await page.getByRole('button', { name: 'Update password' }).click();
    };
    const newPassword = 'a brand new password';

    await page.evaluate(() => { canChangeWorkspacePassword = false; });
    await submit({ current: OWNER.password, next: newPassword, confirm: newPassword });
    assert.equal(await error.textContent(), 'Password changes are unavailable for this sign-in. Manage your Google password in your Google Account.');

    await page.evaluate(() => { canChangeWorkspacePassword = true; });
    await submit({ current: OWNER.password, next: newPassword, confirm: 'something else' });
    assert.equal(await error.textContent(), 'Your new passwords do not match.');
    assert.equal((await commandNames(page)).includes('auth_password'), false);

    await submit({ current: 'not the password', next: newPassword, confirm: newPassword });
    const refused = await sentCommand(page, 'auth_password', { state: 'refused' });
    await page.waitForFunction((text) =>
      document.querySelector('#password-error')?.textContent === text, refused.error);
    assert.equal(await page.getByRole('button', { name: 'Update password' }).isEnabled(), true);

    await submit({ current: OWNER.password, next: newPassword, confirm: newPassword });
    await sentCommand(page, 'auth_password', { state: 'answered', count: 2 });
    await page.getByText('Password updated').waitFor();
    assert.equal(await error.textContent(), '');
    assert.equal(await page.locator('#password-form [name="next"]').inputValue(), '');
    const again = await host.invoke('main', 'auth_logout');
    assert.equal(again.ok, true);
    const signIn = await host.invoke('main', 'auth_login', { email: OWNER.email, password: newPassword });
    assert.equal(signIn.ok, true, signIn.error);
  }, { signedIn: true });

  browser.test('the browser preview shows its notice and enters the workspace without a core', async ({ host, desktop }) => {
    await withPreviewPage({ desktop, host }, async (page) => {
      await page.locator('#startup-screen').waitFor({ state: 'hidden' });
      assert.equal(await page.evaluate(() => typeof window.desktop), 'undefined');
      await page.getByText('Browser preview · Sign-in protection is available in the desktop application.').waitFor();
      assert.equal(await page.locator('#access-form').count(), 0);
      assert.equal(await page.locator('[data-signout]').filter({ hasText: 'Sign out ↗' }).count(), 0);
      await page.getByRole('button', { name: 'Explore the preview ↗' }).click();
      await workspaceShown(page);
      assert.equal(await page.locator('#page-label').textContent(), 'Overview');
    });
  });
});
