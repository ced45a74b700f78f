// The guided tour in the browser against the real core: it starts by itself
// on an owner's first sign-in and never again once left, per owner and per
// device (or per page run when storage refuses); it is stepped through with
// its buttons and with the highlighted buttons themselves, skips a step
// whose button is hidden, takes the Overview's New appointment button last,
// and while it is shown nothing outside the spotlight answers: no click, no
// shortcut, no Tab. Pictures of the welcome card and of a step in both
// themes at 1440 and 600 pixels go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { PATIENCE_MS, sentCommands } from './support/browser.mjs';
import { BookingDocument } from './support/documents.mjs';
import { OWNER, useBrowser } from './support/desk.mjs';
import { UNREACHABLE_PORTAL_ARGS } from './support/portal.mjs';
import { openWorkspace, photograph } from './support/workspace-page.mjs';
import { openSettingsSection } from './support/settings-page.mjs';

const STEP_TITLES = ['Your day starts here', 'Start with your services', 'Bring your team together',
  'Find the right time', 'Know your customers', 'Keep a place in the queue', 'Review your business',
  'Make the workspace yours', 'Ready for your first booking'];
const STEP_TARGETS = ['Overview', 'Services', 'Employees', 'Calendar', 'Clients', 'Waiting list', 'Reports',
  'Settings'].map((name) => `#nav [data-page="${name}"]`).concat('[data-action="new"]');
const SEEN_KEY = 'orvane-guide-v1:owner%40studio-lumen.example';
const CLOSE_DIALOG_TEXT = 'Close the open dialog before starting the guide.';
const READY_TEXT = 'You’re ready. Use Guide in the top bar to replay this tour anytime.';

const SECOND_OWNER = Object.freeze({
  email: 'kavi@harbour-nails.example',
  password: 'harbour owner password',
  details: Object.freeze({ ownerName: 'Kavi Fernando', business: 'Harbour Nails', category: 'Nail salon', phone: '' }),
});

// Storage that refuses the tour's keys, as a locked-down profile would.
const REFUSING_STORAGE = `(() => {
  for (const name of ['getItem', 'setItem']) {
    const original = Storage.prototype[name];
    Storage.prototype[name] = function (key, ...rest) {
      if (String(key).startsWith('orvane-guide-v1:')) throw new DOMException('refused', 'SecurityError');
      return original.call(this, key, ...rest);
    };
  }
})();`;

function smallShop() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 0, time: '11:00' })
    .build();
}

// What the tour shows once a pending repositioning has run: its card's texts
// and visible buttons, the current dot, the focused element, the page under
// it, and whether the spotlight sits on the focused target grown by 5 pixels
// (4 inside the window) with the card 12 pixels inside the window.
function tourState(page) {
  return page.evaluate(async () => {
    const layer = document.getElementById('dashboard-tour');
    // A page just opened slides its cards in, and the tour follows its target
    // there once they come to rest.
    const sliding = document.getAnimations().filter((animation) =>
      animation.effect?.getComputedTiming().endTime !== Infinity && !layer.contains(animation.effect.target));
    await Promise.all(sliding.map((animation) => animation.finished.catch(() => {})));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve))));
    const card = layer.querySelector('.tour-card');
    const text = (selector) => card.querySelector(selector).textContent;
    const shown = (element) => element.checkVisibility();
    const focused = document.activeElement;
    const spotlight = layer.querySelector('.tour-spotlight');
    let fits = null;
    if (shown(spotlight)) {
      const target = focused.getBoundingClientRect();
      // Where the spotlight is going: it glides there from the last step.
      const [left, top, width, height] = ['left', 'top', 'width', 'height']
        .map((side) => parseFloat(spotlight.style[side]));
      const box = { left, top, right: left + width, bottom: top + height };
      const cardBox = card.getBoundingClientRect();
      const near = (a, b) => Math.abs(a - b) < 0.6;
      fits = near(box.left, Math.max(4, target.left - 5)) && near(box.top, Math.max(4, target.top - 5))
        && near(box.right, Math.min(innerWidth - 4, target.right + 5))
        && near(box.bottom, Math.min(innerHeight - 4, target.bottom + 5))
        && cardBox.left >= 11.5 && cardBox.top >= 11.5
        && cardBox.right <= innerWidth - 11.5 && cardBox.bottom <= innerHeight - 11.5;
    }
    return {
      shown: shown(layer),
      eyebrow: text('.tour-eyebrow'),
      title: text('.tour-title'),
      text: text('.tour-text'),
      progress: text('.tour-progress'),
      buttons: [...card.querySelectorAll('button')].filter(shown).map((button) => button.textContent),
      dot: [...card.querySelectorAll('.tour-dot')].findIndex((dot) => dot.classList.contains('is-current')),
      focus: focused.dataset.page ?? focused.dataset.action ?? (focused.closest('.tour-card') ? focused.textContent : focused.tagName),
      // Here `page` is the workspace's page name (app.js), not the test's page.
      page,
      fits,
    };
  });
}

// The state of step `number` (1 to 9), as tourState reports it.
async function assertStep(page, number, message = `step ${number}`) {
  const state = await tourState(page);
  const targetName = number === 9 ? 'new' : STEP_TARGETS[number - 1].match(/"(.+)"/)[1];
  assert.deepEqual({
    shown: state.shown, eyebrow: state.eyebrow, title: state.title, progress: state.progress,
    buttons: state.buttons, dot: state.dot, focus: state.focus, fits: state.fits,
  }, {
    shown: true,
    eyebrow: 'YOUR WORKSPACE, ONE STEP AT A TIME',
    title: STEP_TITLES[number - 1],
    progress: `Step ${number} of 9`,
    buttons: ['Skip guide', ...(number > 1 ? ['Back'] : []), number === 9 ? 'Finish' : 'Next →'],
    dot: number - 1,
    focus: targetName,
    fits: true,
  }, message);
  return state;
}

async function assertWelcome(page) {
  const state = await tourState(page);
  assert.deepEqual({ ...state, page: undefined }, {
    shown: true,
    eyebrow: 'A LITTLE HELP TO GET STARTED',
    title: 'Welcome to your workspace',
    text: 'Let’s take a quick look around. Follow the blue pointer and click each highlighted button. This guide won’t add or change your records.',
    progress: '9 quick stops · You can skip anytime',
    buttons: ['Skip guide', 'Show me around →'],
    dot: -1,
    focus: 'Show me around →',
    page: undefined,
    fits: null,
  });
}

const tourLayer = (page) => page.locator('#dashboard-tour');
const cardButton = (page, name) => page.locator('#dashboard-tour .tour-card').getByRole('button', { name, exact: true });

// Resolves once the core has answered the page's last finish_launch. With no
// splash window to report, the core answers 15 seconds after the call came:
// its clock is moved on until it has, rather than waiting those seconds out.
async function launchHandedOver(host, page) {
  await page.waitForFunction(() => startupFinished);
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const launches = (await sentCommands(page)).filter((entry) => entry.name === 'finish_launch');
    if (launches.at(-1)?.state === 'answered') return;
    if (Date.now() > deadline) throw new Error('finish_launch was not answered');
    await host.setClock({ advance: 5 });
    await new Promise((resolve) => setTimeout(resolve, 100));  // the core looks again
  }
}

// Resolves once the workspace has been shown and its automatic start, which
// follows the start-up screen's farewell to the core, has had its turn.
async function workspaceSettled(host, page) {
  await page.waitForFunction(() => workspaceReady && !document.querySelector('.shell').hidden && startupFinished);
  await launchHandedOver(host, page);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
}

async function signOut(page) {
  await page.getByRole('button', { name: 'Sign out ↗' }).click();
  await page.locator('#access-form').waitFor();
}

async function signInAs(host, page, { email, password }) {
  await page.locator('#access-form [name="email"]').fill(email);
  await page.locator('#access-form [name="password"]').fill(password);
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  await workspaceSettled(host, page);
}

async function registerOwners(host, owners) {
  for (const owner of owners) {
    for (const [cmd, args] of [['auth_register', owner], ['auth_logout', {}]]) {
      const answer = await host.invoke('main', cmd, args);
      assert.equal(answer.ok, true, `${cmd}: ${answer.error}`);
    }
  }
  const answer = await host.invoke('main', 'auth_login', { email: OWNER.email, password: OWNER.password });
  assert.equal(answer.ok, true, answer.error);
}

// The tour's keys in the page's storage, with their values.
function storedTourKeys(page) {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage)
    .filter((key) => key.startsWith('orvane-guide-v1:')).map((key) => [key, localStorage.getItem(key)])));
}

const browser = useBrowser();

describe('the guided tour', () => {
  browser.test('starts by itself on a first sign-in, is followed step by step, and once left with Escape stays away',
    async ({ host, openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await launchHandedOver(host, page);
      await tourLayer(page).waitFor();
      await assertWelcome(page);
      await photograph(page, screenshot, 'welcome-card');

      await cardButton(page, 'Show me around →').click();
      await assertStep(page, 1);
      await cardButton(page, 'Next →').click();
      await assertStep(page, 2);

      // The highlighted button does its own work, and the tour moves on.
      await page.locator(STEP_TARGETS[1]).click();
      await page.waitForFunction(() => dashboardTourIndex === 2);
      assert.equal((await assertStep(page, 3)).page, 'Services');
      await cardButton(page, 'Back').click();
      await assertStep(page, 2);
      await cardButton(page, 'Next →').click();
      await assertStep(page, 3);

      // Nothing outside the spotlight and the card answers: a click on
      // another page's button or on the page, a shortcut, or Tab.
      for (const [x, y] of [await centreOf(page, STEP_TARGETS[3]), [700, 450], [5, 5]]) {
        await page.mouse.click(x, y);
      }
      for (const chord of ['Control+Alt+3', 'Control+Alt+N', 'Control+Alt+S', 'Control+Alt+Equal']) {
        await page.keyboard.press(chord);
      }
      assert.equal(await page.evaluate(() => document.querySelector('dialog[open]')), null);
      assert.deepEqual(await page.evaluate('[page, interfaceScale]'), ['Services', 100]);
      await assertStep(page, 3, 'after clicks and shortcuts outside the tour');
      const cycle = [];
      for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        cycle.push((await tourState(page)).focus);
      }
      assert.deepEqual(cycle, ['Skip guide', 'Back', 'Next →', 'Employees', 'Next →', 'Back']);

      await page.keyboard.press('Escape');
      await tourLayer(page).waitFor({ state: 'hidden' });
      assert.deepEqual(await storedTourKeys(page), { [SEEN_KEY]: 'seen' });
      assert.equal(await page.evaluate('page'), 'Services');

      await page.reload();
      await workspaceSettled(host, page);
      assert.equal(await tourLayer(page).isHidden(), true);
      assert.deepEqual(problems, []);
    }, { document: smallShop(), guideSeen: false });

  browser.test('replayed from Settings: a hidden button\'s step is skipped both ways, the last step opens the Overview and its booking',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await openSettingsSection(page, 'guide');
      const section = page.locator('.guide-panel');
      assert.deepEqual(await section.evaluate((panel) => [...panel.children].map((child) => child.textContent.trim())), [
        'A FRIENDLY WALK AROUND',
        'Getting started',
        'Follow the animated pointer to explore services, employees, calendars, clients, waiting lists, monthly and yearly PDF reports, and your first booking. The guide does not create or change records.',
        'Replay dashboard guide →',
        'Skip anytime with Skip guide or Escape. Reduced-motion preferences are respected.',
      ]);
      await section.scrollIntoViewIfNeeded();
      await screenshot(page, 'getting-started');
      const replay = section.getByRole('button', { name: 'Replay dashboard guide →' });
      await replay.click();
      await assertWelcome(page);

      await page.evaluate(() => { document.querySelector('#nav [data-page="Clients"]').hidden = true; });
      await cardButton(page, 'Show me around →').click();
      for (const number of [1, 2, 3, 4]) {
        await assertStep(page, number);
        await cardButton(page, 'Next →').click();
      }
      await assertStep(page, 6, 'step 5 skipped on the way forward');
      await cardButton(page, 'Back').click();
      await assertStep(page, 4, 'step 5 skipped on the way back');
      for (const number of [4, 6, 7]) {
        await assertStep(page, number);
        await cardButton(page, 'Next →').click();
      }
      await assertStep(page, 8);
      assert.equal((await tourState(page)).page, 'Settings');
      await cardButton(page, 'Next →').click();
      assert.equal((await assertStep(page, 9)).page, 'Overview');
      await photograph(page, screenshot, 'last-step');
      await assertStep(page, 9, 'after the pictures');

      await page.locator('#content [data-action="new"]').click();
      await page.locator('#modal[open]').waitFor();
      await tourLayer(page).waitFor({ state: 'hidden' });
      await page.getByText(READY_TEXT).waitFor();
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  browser.test('the header\'s Guide button goes straight to step 1, but not while a dialog is open',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const guide = page.locator('.header-right > .shortcuts-button + .guide-button');
      assert.deepEqual(await guide.evaluate((button) => [button.title, button.textContent,
        button.hasAttribute('data-replay-tour'), button.hasAttribute('data-tour-immediate')]),
      ['Start dashboard guide', 'Guide', true, true]);

      // The open dialog keeps the button out of the pointer's reach; the
      // click comes from the page, as a key would send it.
      await page.locator('.shortcuts-button').click();
      await page.locator('#shortcuts-dialog[open]').waitFor();
      await guide.evaluate((button) => button.click());
      await page.getByText(CLOSE_DIALOG_TEXT).waitFor();
      assert.equal(await tourLayer(page).isHidden(), true);
      await page.keyboard.press('Escape');
      await page.locator('#shortcuts-dialog').waitFor({ state: 'hidden' });

      await guide.click();
      await assertStep(page, 1);
      await photograph(page, screenshot, 'first-step');
      await assertStep(page, 1, 'after the pictures');

      // With reduced motion nothing moves and the ring is gone.
      const motion = () => page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(`#dashboard-tour ${selector}`));
        return [style('.tour-pointer').animationName, style('.tour-pointer-ring').display,
          style('.tour-spotlight').transitionDuration, style('.tour-card').animationName];
      });
      assert.deepEqual(await motion(), ['tour-pointer-travel', 'block', '0.25s, 0.25s, 0.25s, 0.25s', 'tour-card-in']);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.deepEqual(await motion(), ['none', 'none', '0s', 'none']);
      // Left, the tour gives the focus to the button it pointed at.
      await cardButton(page, 'Skip guide').click();
      await tourLayer(page).waitFor({ state: 'hidden' });
      assert.equal(await page.evaluate(() => document.activeElement.dataset.page), 'Overview');
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('two owners on one computer each see it once; e-mails differing in case and spaces share it',
    async ({ host, openWindow }) => {
      await registerOwners(host, [SECOND_OWNER, OWNER]);
      const { page, problems } = await openWorkspace(openWindow);
      await launchHandedOver(host, page);
      await tourLayer(page).waitFor();
      await page.keyboard.press('Escape');
      await signOut(page);

      await signInAs(host, page, SECOND_OWNER);
      assert.equal(await page.locator('#business-label').textContent(), 'Harbour Nails');
      await assertWelcome(page);
      await cardButton(page, 'Skip guide').click();
      await signOut(page);

      await signInAs(host, page, { email: `  ${OWNER.email.toUpperCase()} `, password: OWNER.password });
      assert.equal(await page.locator('#business-label').textContent(), 'Studio Lumen');
      assert.equal(await tourLayer(page).isHidden(), true);
      await signOut(page);
      await signInAs(host, page, SECOND_OWNER);
      assert.equal(await tourLayer(page).isHidden(), true);
      assert.deepEqual(await storedTourKeys(page), {
        [SEEN_KEY]: 'seen', 'orvane-guide-v1:kavi%40harbour-nails.example': 'seen',
      });
      assert.deepEqual(problems, []);
    }, { guideSeen: false, hostArgs: UNREACHABLE_PORTAL_ARGS });

  browser.test('with storage refused it starts once per page run', async ({ host, desktop, openWindow }) => {
    await desktop.context.addInitScript(REFUSING_STORAGE);
    const { page, problems } = await openWorkspace(openWindow);
    await launchHandedOver(host, page);
    await tourLayer(page).waitFor();
    await page.keyboard.press('Escape');
    await tourLayer(page).waitFor({ state: 'hidden' });
    await signOut(page);
    await signInAs(host, page, OWNER);
    assert.equal(await tourLayer(page).isHidden(), true);

    await page.reload();
    await workspaceSettled(host, page);
    await assertWelcome(page);
    assert.deepEqual(problems, []);
  }, { signedIn: true, guideSeen: false, hostArgs: UNREACHABLE_PORTAL_ARGS });
});

async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}
