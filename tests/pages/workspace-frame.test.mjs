// The workspace frame in the browser against the real core: an owner already
// signed in lands in the workspace, moves through every page at a wide and a
// narrow window, and meets the alert stack, the table paging and the
// notification bar. Screenshots of both themes go to the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { finishTransitions, openWorkspace, scrollsSideways } from './support/workspace-page.mjs';

const PAGES = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list',
  'Reports', 'Settings'];
// The heading of each page where it is not the page's own name.
const HEADING = { Overview: 'Daily overview', Calendar: 'Booking calendar', Settings: 'Workspace settings', Services: 'Service catalog',
  Clients: 'Client directory' };
const HOSTILE_NAME = '<img src=x onerror=alert(1)>';

// The fixed clock reads 09:00: a pending visit at 09:30 is in the next hour,
// one at 10:01 is not, and a completed one never counts.
function busyDay() {
  return new BookingDocument()
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: HOSTILE_NAME, phone: '0771234567' })
    .client({ name: 'Nimali Silva', phone: '0770000000' })
    .appointment({ client: HOSTILE_NAME, service: 'Haircut', time: '09:30', status: 'Pending' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', time: '09:15', status: 'Completed' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', time: '10:01', status: 'Confirmed' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', inDays: 3, time: '11:00', status: 'Pending' })
    .build();
}

// The header's theme switch and sign-out button belong to the access
// screens' script; until it places them, the test puts the agreed markup
// there so that the pictures show the finished header.
async function completeHeader(page) {
  await page.evaluate(() => {
    const header = document.querySelector('.header-right');
    if (!header.querySelector('.theme-switch')) {
      const option = (theme, label) => `<button type="button" class="theme-switch-option" data-theme-choice="${theme}" aria-pressed="${document.body.dataset.theme === theme}" title="${label}">${uiIcon(label)}<span>${label}</span></button>`;
      header.insertAdjacentHTML('afterbegin',
        `<div class="theme-switch" role="group" aria-label="Appearance">${option('light', 'Light')}${option('dark', 'Dark')}</div>`);
    }
    if (!header.querySelector('[data-signout]')) {
      header.insertAdjacentHTML('beforeend', '<button type="button" class="access-signout" data-signout>Sign out ↗</button>');
    }
  });
}

async function useTheme(page, theme) {
  await page.evaluate((chosen) => {
    applyTheme(chosen);
    for (const option of document.querySelectorAll('.theme-switch-option')) {
      option.setAttribute('aria-pressed', String(option.dataset.themeChoice === chosen));
    }
  }, theme);
}

const browser = useBrowser();

describe('the workspace frame', () => {
  browser.test('every page shows at 1440 and 600 pixels without an error or sideways scrolling',
    async ({ openWindow, screenshot }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await completeHeader(page);
      for (const width of [1440, 600]) {
        await page.setViewportSize({ width, height: 900 });
        for (const name of PAGES) {
          await page.click(`#nav [data-page="${name}"]`);
          assert.equal(await page.textContent('#page-label'), name);
          assert.equal(await page.textContent('#content h1'), HEADING[name] ?? name);
          assert.equal(await page.getAttribute(`#nav [data-page="${name}"]`, 'aria-current'), 'page');
          assert.equal(await scrollsSideways(page), false, `${name} at ${width}`);
        }
        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          for (const name of ['Overview', 'Employees']) {
            await page.evaluate((shown) => navigate(shown), name);
            await page.evaluate(() => { document.querySelector('#notification-bar').open = true; });
            await page.evaluate(() => finishEntrances());
            await finishTransitions(page);
            await screenshot(page, `${name.toLowerCase()}-${width}-${theme}`);
          }
        }
      }
      assert.deepEqual(problems, []);
    }, { document: busyDay() });

  browser.test('navigation: Team shows Employees, an unknown page the Overview, and nothing moves while no workspace is open',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      await page.evaluate(() => navigate('Team'));
      assert.equal(await page.textContent('#page-label'), 'Employees');
      assert.equal(await page.evaluate(() => page), 'Employees');

      await page.evaluate(() => { page = 'Nowhere'; render(); });
      assert.equal(await page.textContent('#content h1'), 'Daily overview');

      await page.click('[data-action="calendar"]');
      assert.equal(await page.textContent('#page-label'), 'Calendar');
      await page.click('#settings-shortcut');
      assert.equal(await page.textContent('#page-label'), 'Settings');

      const filters = await page.evaluate(() => {
        query = 'ada'; statusFilter = 'Pending'; appointmentDateFrom = '2025-06-01'; appointmentDateTo = '2025-06-30';
        navigate('Appointments');
        return [query, statusFilter, appointmentDateFrom, appointmentDateTo];
      });
      assert.deepEqual(filters, ['', 'All statuses', '', '']);

      const still = await page.evaluate(() => {
        workspaceReady = false;
        navigate('Clients');
        workspaceReady = true;
        return page;
      });
      assert.equal(still, 'Appointments');
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the alert stack keeps three, drops repeats, infers kinds and shows text as text',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const alerts = () => page.$$eval('#toast .app-alert', (shown) => shown.map((alert) => ({
        kind: alert.dataset.kind,
        role: alert.getAttribute('role'),
        title: alert.querySelector('.app-alert-title').textContent,
        message: alert.querySelector('.app-alert-message').textContent,
      })));

      await page.evaluate(() => {
        showAppAlert('Booking saved.');
        showAppAlert('Could not save. Your changes were not applied.');
        showAppAlert('Booking saved.');
      });
      assert.deepEqual(await alerts(), [
        { kind: 'error', role: 'alert', title: 'Couldn’t complete that',
          message: 'Could not save. Your changes were not applied.' },
        { kind: 'success', role: 'status', title: 'All set', message: 'Booking saved.' },
      ]);
      assert.equal(await page.evaluate(() => document.querySelector('#toast').matches('.app-alerts.visible')), true);
      assert.equal(await page.getAttribute('#toast', 'role'), null);

      await page.evaluate((name) => { toast('This time overlaps another booking.'); toast(name, 'info'); }, HOSTILE_NAME);
      const shown = await alerts();
      assert.deepEqual(shown.map(({ kind, message }) => [kind, message]), [
        ['success', 'Booking saved.'],
        ['warning', 'This time overlaps another booking.'],
        ['info', HOSTILE_NAME],
      ]);
      assert.equal(await page.locator('#toast img').count(), 0);

      const kinds = await page.evaluate(() => [
        'Unable to open the file', 'An ERROR happened', 'The service needs a price', 'Employee is on a break',
        'Client added', 'Report exported', 'Welcome back', 'Cannot save: error', 'Saved, but must check',
      ].map((message) => {
        clearAppAlerts();
        showAppAlert(message);
        return document.querySelector('#toast .app-alert').dataset.kind;
      }));
      assert.deepEqual(kinds,
        ['error', 'error', 'warning', 'warning', 'success', 'success', 'info', 'error', 'warning']);

      await page.click('#toast .app-alert-close');
      assert.equal(await page.locator('#toast .app-alert').count(), 0);
      assert.equal(await page.evaluate(() => document.querySelector('#toast').classList.contains('visible')), false);
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('alerts leave by themselves, errors later than the rest, and stay while the pointer is on them',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const messages = () => page.$$eval('#toast .app-alert-message', (shown) => shown.map((text) => text.textContent));
      // The page's clock is moved on here, so that a page a busy machine keeps
      // waiting cannot be late with an alert's end and fail a check made by the
      // wall clock.
      await page.evaluate(() => { toast('Client added.'); toast('Could not export the report.'); });
      await page.clock.runFor(5500);
      assert.deepEqual(await messages(), ['Could not export the report.']);
      await page.hover('#toast .app-alert');
      await page.clock.runFor(4000);
      assert.deepEqual(await messages(), ['Could not export the report.'], 'held while the pointer is on it');
      await page.mouse.move(5, 5);
      await page.clock.runFor(1000);
      assert.deepEqual(await messages(), ['Could not export the report.'], 'leaving restarts the full time');
      await page.clock.runFor(8000);
      assert.deepEqual(await messages(), [], 'gone once its full time has run out');
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('pages enter with motion only when the page changes and never under reduced motion',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const entrances = () => page.evaluate(() => document.querySelector('#content').getAnimations({ subtree: true }).length);
      await page.evaluate(() => navigate('Clients'));
      assert.ok(await entrances() > 0, 'a new page enters');
      await page.evaluate(() => navigate('Clients'));
      assert.equal(await entrances(), 0, 'the same page again does not');
      // Held, the entrances would outlast the switch however slow the machine.
      await page.evaluate(() => {
        navigate('Services');
        for (const animation of document.querySelector('#content').getAnimations({ subtree: true })) animation.pause();
      });
      assert.ok(await entrances() > 0);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await page.waitForFunction(() => document.querySelector('#content').getAnimations({ subtree: true }).length === 0,
        null, { timeout: 2000 }).catch(() => {});
      assert.equal(await entrances(), 0, 'switching to reduced motion finishes the entrances');
      await page.evaluate(() => navigate('Reports'));
      assert.equal(await entrances(), 0);

      const loading = await page.evaluate(() => {
        showWorkspaceLoading();
        const content = document.querySelector('#content');
        const shown = [content.getAttribute('aria-busy'), document.querySelector('#save-status').textContent,
          content.querySelector('[role="status"]').textContent];
        render();
        return [...shown, content.hasAttribute('aria-busy')];
      });
      assert.deepEqual(loading, ['true', 'Opening workspace', 'Opening your workspace…', false]);
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the text scale grows every text and no layout size', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const measure = () => page.evaluate(() => {
      const size = (selector) => parseFloat(getComputedStyle(document.querySelector(selector)).fontSize);
      return {
        texts: ['body', '#content h1', '.page-subtitle', '.eyebrow', '.nav-button', '.notice-title', '.footer']
          .map(size),
        sidebar: document.querySelector('.sidebar').getBoundingClientRect().width,
        panelPadding: getComputedStyle(document.querySelector('.panel')).paddingTop,
      };
    });
    const normal = await measure();
    await page.evaluate(() => document.body.style.setProperty('--text-scale', '1.4'));
    const large = await measure();
    large.texts.forEach((size, index) => assert.ok(Math.abs(size - normal.texts[index] * 1.4) < 0.5, `text ${index}`));
    assert.equal(large.sidebar, normal.sidebar);
    assert.equal(large.panelPadding, normal.panelPadding);
    assert.deepEqual(problems, []);
  }, { signedIn: true });

  browser.test('paging shows ten rows a page and the numbers around the current page',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const bar = await page.evaluate(() => {
        const rows = (count) => Array.from({ length: count }, (_, index) => `<tr><td>Row ${index + 1}</td><td>x</td></tr>`).join('');
        const content = document.querySelector('#content');
        // The tables' own redraw, which a page step asks for its page.
        const tables = document.createElement('div');
        const drawTables = () => {
          tables.innerHTML = `
            <div class="table-wrap"><table id="long"><thead><tr><th>Name</th><th>Note</th></tr></thead>
              <tbody><tr><td colspan="2">Nothing here</td></tr>${rows(300)}</tbody></table></div>
            <table id="ten"><tbody>${rows(10)}</tbody></table>
            <table id="eleven"><tbody>${rows(11)}</tbody></table>`;
          paginateTables(tables, drawTables);
        };
        content.append(tables);
        drawTables();
        const wrap = document.querySelector('#long').parentElement;
        return {
          region: [wrap.getAttribute('role'), wrap.getAttribute('aria-label'), wrap.tabIndex],
          bars: [...content.querySelectorAll('.table-pagination')].map((shown) => shown.previousElementSibling.id || shown.previousElementSibling.className),
        };
      });
      assert.deepEqual(bar.region, ['region', 'Scrollable records table', 0]);
      assert.deepEqual(bar.bars, ['table-wrap', 'eleven']);

      const numbers = (table) => page.evaluate((id) => {
          const anchor = document.getElementById(id);
          const paging = (anchor.parentElement.matches('.table-wrap') ? anchor.parentElement : anchor).nextElementSibling;
          return {
            summary: paging.querySelector('.pagination-summary').textContent,
            numbers: [...paging.querySelector('nav').children].map((item) => item.textContent).join(' '),
            visible: [...anchor.tBodies[0].rows].filter((row) => !row.hidden).map((row) => row.cells[0].textContent),
          };
        }, table);

      const first = await numbers('long');
      assert.equal(first.summary, 'Showing 1–10 of 300');
      assert.equal(first.numbers, 'Previous 1 2 … 30 Next');
      assert.deepEqual(first.visible.slice(0, 3), ['Nothing here', 'Row 1', 'Row 2']);
      assert.equal(first.visible.length, 11);
      assert.equal(await page.locator('.table-pagination [data-paging-role="previous"]').first().isDisabled(), true);

      const next = page.locator('.table-pagination [data-paging-role="next"]').first();
      for (let step = 1; step < 15; step += 1) await next.click();
      const fifteenth = await numbers('long');
      assert.equal(fifteenth.numbers, 'Previous 1 … 14 15 16 … 30 Next');
      assert.equal(fifteenth.summary, 'Showing 141–150 of 300');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.pagingRole), 'next');
      assert.equal(await page.getAttribute('[aria-label="Page 15"]', 'aria-current'), 'page');
      assert.equal(await page.getAttribute('[aria-label="Page 15"]', 'aria-controls'), 'long');

      await page.click('[aria-label="Page 30"]');
      assert.equal((await numbers('long')).numbers, 'Previous 1 … 29 30 Next');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Page 30');

      const cards = await page.evaluate(() => {
        const content = document.querySelector('#content');
        const cardsOf = (count) => Array.from({ length: count }, (_, index) => `<article class="card">Card ${index + 1}</article>`).join('');
        content.insertAdjacentHTML('beforeend',
          `<div id="service-cards">${cardsOf(23)}</div><div id="overview-employees">${cardsOf(10)}</div>`);
        paginateServiceCards(content);
        paginateOverviewEmployees(content);
        const paging = document.querySelector('#service-cards').nextElementSibling;
        return [paging.className, paging.querySelector('.pagination-summary').textContent,
          paging.querySelector('nav').getAttribute('aria-label'),
          document.querySelectorAll('#service-cards > :not([hidden])').length,
          document.querySelector('#overview-employees').nextElementSibling?.className ?? null];
      });
      assert.deepEqual(cards, ['table-pagination service-pagination', 'Showing 1–10 of 23 services', 'Service pages', 10, null]);

      await page.locator('#eleven + .table-pagination [aria-label="Page 2"]').click();
      const eleven = await numbers('eleven');
      assert.equal(eleven.summary, 'Showing 11–11 of 11');
      assert.deepEqual(eleven.visible, ['Row 11']);
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Page 2');
      assert.deepEqual(problems, []);
    }, { signedIn: true });

  browser.test('the notification bar lists the next hour and the pending bookings, names as text',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      assert.equal(await page.isVisible('#notification-bar'), true);
      assert.equal(await page.textContent('#notice-count'), '2');
      assert.equal(await page.textContent('#notice-summary'), 'Next appointment at 09:30');
      const items = await page.$$eval('#notice-list > li', (shown) => shown.map((item) => item.textContent.trim()));
      assert.deepEqual(items, [`09:30 · ${HOSTILE_NAME} — HaircutView booking ↗`, '2 bookings awaiting confirmation.Review ↗']);
      assert.equal(await page.locator('#notice-list img').count(), 0);

      // A render that changes nothing leaves the list (and its focus) alone.
      const kept = await page.evaluate(() => {
        const before = document.querySelector('#notice-list > li');
        render();
        return document.querySelector('#notice-list > li') === before;
      });
      assert.equal(kept, true);

      await page.click('#notification-bar > summary');
      await page.click('#notice-list [data-action="pending"]');
      assert.equal(await page.evaluate(() => document.querySelector('#notification-bar').open), false);
      assert.deepEqual(await page.evaluate(() => [page, statusFilter]), ['Appointments', 'Pending']);

      // With nothing pending and nobody due, the bar says so.
      const quiet = await page.evaluate(() => {
        db = { ...db, appointments: db.appointments.filter((booking) => booking.status === 'Completed') };
        render();
        return [document.querySelector('#notice-count').textContent, document.querySelector('#notice-summary').textContent,
          document.querySelector('#notice-list').textContent];
      });
      assert.deepEqual(quiet, ['0', 'All caught up', 'No pending confirmations and no visits in the next hour.']);
      assert.deepEqual(problems, []);
    }, { document: busyDay() });

  browser.test('an avatar loads only pictures from the accepted places and is not redrawn needlessly',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const pixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
      const cases = [
        [pixel, pixel],
        ['DATA:IMAGE/WEBP;BASE64,UklGRg==', 'DATA:IMAGE/WEBP;BASE64,UklGRg=='],
        ['data:image/svg+xml;base64,PHN2Zz4=', ''],
        ['data:image/png;base64,<script>', ''],
        ['https://lh3.googleusercontent.com/a/photo', 'https://lh3.googleusercontent.com/a/photo'],
        ['https://googleusercontent.com/photo', 'https://googleusercontent.com/photo'],
        ['http://lh3.googleusercontent.com/a/photo', ''],
        ['https://lh3.googleusercontent.com:8443/a/photo', ''],
        ['https://user:pw@lh3.googleusercontent.com/a/photo', ''],
        ['https://evilgoogleusercontent.com/a/photo', ''],
        ['https://googleusercontent.com.example/a', ''],
        ['javascript:alert(1)', ''],
        [undefined, ''],
      ];
      const accepted = await page.evaluate((rows) => rows.map(([picture]) => {
        const avatar = document.createElement('span');
        renderAccountAvatar(avatar, 'Ada Lumen', picture ?? undefined);
        return [avatar.dataset.accountPhoto, avatar.dataset.accountInitials, avatar.firstChild.textContent];
      }), cases);
      cases.forEach(([picture, photo], index) => {
        assert.deepEqual(accepted[index], [photo, 'AL', 'AL'], String(picture));
      });

      const drawn = await page.evaluate(async (photo) => {
        const avatar = document.querySelector('.profile .avatar');
        workspaceOwnerName = 'Ada Lumen';
        workspaceOwnerPicture = photo;
        render();
        const image = avatar.querySelector('img');
        await new Promise((resolve) => {
          if (!image.hidden) resolve();
          else image.addEventListener('load', () => setTimeout(resolve), { once: true });
        });
        render();
        return [avatar.querySelector('img') === image, image.hidden, avatar.textContent,
          document.querySelector('#workspace-owner-name').textContent];
      }, pixel);
      assert.deepEqual(drawn, [true, false, '', 'Ada Lumen']);
      assert.deepEqual(problems, []);
    }, { signedIn: true });
});
