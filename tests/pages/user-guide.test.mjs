// The user guide in the browser against the real core: it opens with its
// fifteen topics closed, the search narrows them word by word (and leaves
// them English and working in another interface language), a redraw keeps
// the search and the open topics and a new opening clears them, the topic
// buttons open their page or settings section, and the welcome box starts
// the tour. Pictures of the guide in both themes at 1440 and 600 pixels go to
// the run's output.

import assert from 'node:assert/strict';
import { describe } from 'node:test';

import { BookingDocument } from './support/documents.mjs';
import { useBrowser } from './support/desk.mjs';
import { openWorkspace, scrollsSideways } from './support/workspace-page.mjs';

const TOPIC_IDS = ['setup', 'services', 'employees', 'availability', 'booking', 'status', 'calendar', 'customers',
  'qr', 'waiting', 'overview', 'reports', 'backups', 'personalize', 'help'];
const EMPTY_TEXT = 'No matching topics. Try “booking”, “customer” or “backup”.';

function smallShop() {
  return new BookingDocument()
    .employee({ name: 'Asha Perera' })
    .service({ name: 'Haircut', duration: 45, price: 2500 })
    .client({ name: 'Nimali Silva', phone: '0771234567' })
    .appointment({ client: 'Nimali Silva', service: 'Haircut', employee: 'Asha Perera', inDays: 1, time: '11:00' })
    .build();
}

// Settings with the guide's section chosen, as its navigation button does.
async function openGuide(page) {
  await page.evaluate(() => {
    navigate('Settings');
    selectSettingsSection('userguide');
  });
  const section = page.locator('.user-guide');
  await section.waitFor();
  return section;
}

// What the guide shows: the search text, the shown and the open topics, the
// result line and whether the empty message is up.
function guideState(section) {
  return section.evaluate((guide) => {
    const topics = [...guide.querySelectorAll('[data-guide-topic]')];
    return {
      search: guide.querySelector('[data-guide-search]').value,
      shown: topics.filter((topic) => topic.checkVisibility()).map((topic) => topic.dataset.guideTopic),
      open: topics.filter((topic) => topic.open).map((topic) => topic.dataset.guideTopic),
      results: guide.querySelector('[data-guide-results]').textContent,
      empty: guide.querySelector('[data-guide-empty]').checkVisibility(),
    };
  });
}

function topic(section, id) {
  return section.locator(`[data-guide-topic="${id}"]`);
}

const browser = useBrowser();

describe('the user guide', () => {
  browser.test('opens with every topic closed and narrows them as the owner types; a redraw keeps them, a new opening clears them',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      const section = await openGuide(page);
      assert.equal(await section.locator('h2').textContent(), 'User guide');
      const closed = { search: '', shown: TOPIC_IDS, open: [], results: '15 topics', empty: false };
      assert.deepEqual(await guideState(section), closed);

      // Opened by the owner, a topic stays open whatever the search does.
      await topic(section, 'qr').locator('summary').click();
      const search = section.getByRole('searchbox', { name: 'Search the guide' });
      for (const [typed, shown, results, empty] of [
        ['qr', ['booking', 'customers', 'qr', 'help'], '4 topics found', false],
        ['QR', ['booking', 'customers', 'qr', 'help'], '4 topics found', false],
        ['backup restore', ['backups'], '1 topic found', false],
        ['qr backup', ['help'], '1 topic found', false],
        ['qr zebra', [], '0 topics found', true],
        ['', TOPIC_IDS, '15 topics', false],
      ]) {
        await search.fill(typed);
        assert.deepEqual(await guideState(section), { search: typed, shown, open: ['qr'], results, empty }, typed);
      }
      await search.fill('zebra');
      assert.equal(await section.locator('[data-guide-empty]').textContent(), EMPTY_TEXT);
      await search.fill('');

      // Steps are shown as text, their ampersands included.
      await topic(section, 'overview').locator('summary').click();
      assert.equal(await topic(section, 'overview').locator('li').nth(2).textContent(),
        'Bookings & earnings shows your totals for This month or This year.');

      // A redraw keeps the open topics; the guide opened afresh has none.
      const shown = await guideState(section);
      await page.evaluate(() => render());
      assert.deepEqual(await guideState(page.locator('.user-guide')), shown);
      assert.deepEqual(shown.open, ['qr', 'overview']);
      await page.evaluate(() => navigate('Overview'));
      assert.deepEqual(await guideState(await openGuide(page)), closed);
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  browser.test('stays English and searchable in another interface language', async ({ openWindow }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const section = await openGuide(page);
    await page.evaluate(() => {
      const language = document.querySelector('#interface-language');
      language.value = 'de';
      language.dispatchEvent(new Event('change', { bubbles: true }));
    });
    // The walk has run: the frame's own words are German now.
    assert.equal(await page.locator('#nav [data-page="Settings"] .sidebar-label').textContent(), 'Einstellungen');
    assert.equal(await section.locator('h2').textContent(), 'User guide');
    assert.equal(await topic(section, 'calendar').locator('summary strong').textContent(), 'Explore the calendar');
    await section.locator('[data-guide-search]').fill('calendar faded');
    assert.deepEqual((await guideState(section)).shown, ['status', 'calendar']);
    assert.equal((await guideState(section)).results, '2 topics found');
    assert.deepEqual(problems, []);
  }, { document: smallShop() });

  browser.test('a page topic\'s button opens its page; a settings topic\'s button selects its section on Settings',
    async ({ openWindow }) => {
      const { page, problems } = await openWorkspace(openWindow);
      let section = await openGuide(page);
      await topic(section, 'waiting').locator('summary').click();
      await topic(section, 'waiting').getByRole('button', { name: 'Open Waiting list →' }).click();
      assert.equal(await page.textContent('#page-label'), 'Waiting list');
      assert.equal(await page.locator('#content h1').textContent(), 'Waiting list');

      for (const [id, label, key] of [
        ['help', 'Open Getting started →', 'guide'],
        ['backups', 'Open Backups & recovery →', 'data'],
        ['personalize', 'Open Text size & shortcuts →', 'reading'],
        ['setup', 'Open Shop profile →', 'business'],
      ]) {
        section = await openGuide(page);
        await topic(section, id).locator('summary').click();
        await topic(section, id).getByRole('button', { name: label }).click();
        const chosen = await page.evaluate(() => ({
          page: document.querySelector('#page-label').textContent,
          section: settingsSection,
          frame: Boolean(document.querySelector('.settings-frame')),
          shown: [...document.querySelectorAll('[data-settings-section]')]
            .filter((element) => element.checkVisibility()).map((element) => element.dataset.settingsSection),
        }));
        assert.deepEqual([chosen.page, chosen.section], ['Settings', key], id);
        // The settings frame shows the chosen section alone (the page without
        // it shows every panel at once).
        if (chosen.frame) assert.deepEqual(chosen.shown, [key], id);
      }

      section = await openGuide(page);
      await section.getByRole('button', { name: 'Start tour →' }).click();
      const card = page.locator('#dashboard-tour .tour-card');
      await card.waitFor();
      await page.keyboard.press('Escape');
      await card.waitFor({ state: 'hidden' });
      assert.deepEqual(problems, []);
    }, { document: smallShop() });

  browser.test('looks finished in both themes at 1440 and 600 pixels', async ({ openWindow, screenshot }) => {
    const { page, problems } = await openWorkspace(openWindow);
    const section = await openGuide(page);
    await topic(section, 'booking').locator('summary').click();
    await topic(section, 'employees').locator('summary').click();
    for (const width of [1440, 600]) {
      await page.setViewportSize({ width, height: 900 });
      for (const theme of ['light', 'dark']) {
        await page.evaluate((chosen) => applyTheme(chosen), theme);
        await page.evaluate(() => finishEntrances());
        const what = `${width} ${theme}`;
        assert.equal(await scrollsSideways(page), false, `${what} scrolls sideways`);
        // No button, label or line of the guide is cut off or runs out of its card.
        const clipped = await section.evaluate((guide) => [...guide.querySelectorAll('button, label, strong, small, li, p')]
          .filter((element) => element.checkVisibility() && element.clientWidth > 0
            && element.scrollWidth > element.clientWidth + 1)
          .map((element) => element.textContent.trim().slice(0, 40)));
        assert.deepEqual(clipped, [], what);
        await section.scrollIntoViewIfNeeded();
        await screenshot(page, `guide-${width}-${theme}`);
      }
    }
    await section.locator('[data-guide-search]').fill('zebra');
    await screenshot(page, 'guide-no-match-600-dark');
    assert.deepEqual(problems, []);
  }, { document: smallShop() });
});
