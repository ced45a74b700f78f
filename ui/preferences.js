'use strict';

// The device's preferences (the light or dark theme), the booking
// document's building blocks (the defaults of a new workspace, identifiers,
// local dates and amounts of money) and the Settings page that edits the
// shop's own settings and gathers every other settings panel.

let canChangeWorkspacePassword = false;

// Set from the owner's status when a workspace loads, cleared at sign-out.
function allowWorkspacePasswordChange(allowed) {
  canChangeWorkspacePassword = allowed;
}

const weekDays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

function shopDefaults() {
  return {
    business: 'My business', currency: 'LKR', category: 'Other', phone: '', email: '', address: '',
    website: '', bookingStatus: 'Confirmed', enforceHours: false,
    hours: weekDays.map((_, index) => ({ closed: index === 0, open: '09:00', close: '18:00' })),
  };
}

function defaults() {
  return {
    settings: shopDefaults(),
    staff: [{ id: 's1', name: 'Workspace owner', role: 'Owner' }],
    services: [
      { id: 'v1', name: 'Appointment', duration: 30, price: 0 },
      { id: 'v2', name: 'Consultation', duration: 60, price: 0 },
    ],
    clients: [],
    appointments: [],
  };
}

// A random version 4 UUID; the web platform writes its hex digits in lower case.
function uid() {
  return crypto.randomUUID();
}

function dateKey(moment = new Date()) {
  const pad = (number) => String(number).padStart(2, '0');
  return `${String(moment.getFullYear()).padStart(4, '0')}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

// The date the page was last drawn on; every render refreshes it.
let today = dateKey();

function refreshToday() {
  today = dateKey();
}

const { money, applyTheme, themeSwitch } = (() => {
  const THEME_KEY = 'orvane-theme';
  const DEFAULT_CURRENCY = 'LKR';
  const THEMES = [['light', 'Light'], ['dark', 'Dark']];
  const formats = new Map();

  // One formatter per currency code. A code the platform refuses (the
  // document is outside data) falls back to plain grouped digits after the
  // code as written, so an amount is always shown and never in a wrong currency.
  function formatFor(currency) {
    if (!formats.has(currency)) {
      const whole = { minimumFractionDigits: 0, maximumFractionDigits: 0 };
      let format;
      try {
        const priced = new Intl.NumberFormat('en-LK', { style: 'currency', currency, ...whole });
        format = (amount) => priced.format(amount);
      } catch {
        const plain = new Intl.NumberFormat('en-LK', whole);
        const label = currency.trim();
        format = (amount) => (label ? `${label} ${plain.format(amount)}` : plain.format(amount));
      }
      formats.set(currency, format);
    }
    return formats.get(currency);
  }

  function money(amount) {
    const currency = typeof db?.settings?.currency === 'string' ? db.settings.currency : DEFAULT_CURRENCY;
    return formatFor(currency)(Number(amount));
  }

  function applyTheme(theme) {
    const chosen = theme === 'dark' ? 'dark' : 'light';
    document.body.dataset.theme = chosen;
    for (const control of document.querySelectorAll('[data-theme-choice]')) {
      const pressed = control.dataset.themeChoice === chosen;
      control.setAttribute('aria-pressed', String(pressed));
      control.classList.toggle('selected', pressed);
    }
    try {
      localStorage.setItem(THEME_KEY, chosen);
    } catch {
      // A refused storage leaves the theme for this page only.
    }
  }

  function themeSwitch() {
    const current = document.body.dataset.theme === 'dark' ? 'dark' : 'light';
    const options = THEMES.map(([theme, label]) =>
      html`<button type="button" class="theme-switch-option" data-theme-choice="${theme}" aria-pressed="${theme === current}" title="${label}">${uiIcon(label)}<span>${label}</span></button>`);
    return html`<div class="theme-switch" role="group" aria-label="Appearance">${options}</div>`;
  }

  function preferredTheme() {
    try {
      return localStorage.getItem(THEME_KEY)
        ?? (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light');
    } catch {
      return 'light';
    }
  }

  applyTheme(preferredTheme());

  // Every switch on the page, whenever it was drawn, changes the theme at once.
  document.addEventListener('click', (event) => {
    const choice = event.target instanceof Element
      ? event.target.closest('[data-theme-choice]:not([data-theme-choice=""])')
      : null;
    if (choice) applyTheme(choice.dataset.themeChoice);
  });

  return { money, applyTheme, themeSwitch };
})();

// The Settings page: the shop form (profile, opening hours, booking
// preferences) and the panels of the other settings, organised after each
// render into a frame of a navigation column and one visible section.
let settingsSection = 'business';

const { shopSettings, organizeSettings, selectSettingsSection, submittedShopSettings } = (() => {
  const CATEGORIES = ['Salon', 'Clinic', 'Consultant', 'Studio', 'Other'];
  const CURRENCIES = ['LKR', 'USD', 'EUR', 'GBP', 'INR', 'AUD'];
  const BOOKING_STATUSES = ['Confirmed', 'Pending'];
  // The selects of fixed choices, each with the settings field it shows.
  const FIXED_CHOICES = [['currency', CURRENCIES], ['bookingStatus', BOOKING_STATUSES]];
  const TEXT_FIELDS = ['business', 'category', 'email', 'phone', 'address', 'website', 'currency', 'bookingStatus'];
  const NO_NAME = 'Please enter a shop name.';
  const HOURS_OUT_OF_ORDER = 'Closing time must be after opening time for each open day.';
  const WEBSITE_EXAMPLE = 'https://www.your-business.example';
  // The sections in the order of the navigation column: key, label, icon.
  const SECTIONS = [
    ['business', 'Shop profile', 'Shop'],
    ['hours', 'Opening hours', 'Clock'],
    ['bookings', 'Booking preferences', 'Appointments'],
    ['appearance', 'APPEARANCE', 'Palette'],
    ['language', 'Language', 'Globe'],
    ['reading', 'Text size & shortcuts', 'Keyboard'],
    ['updates', 'App updates', 'Refresh'],
    ['account', 'Account & security', 'Shield'],
    ['data', 'Backups & recovery', 'Database'],
    ['guide', 'Getting started', 'Guide'],
    ['userguide', 'User guide', 'Guide'],
  ];
  const SECTION_ICONS = new Map(SECTIONS.map(([key, , icon]) => [key, icon]));
  // The shop form's three groups, and the panels after it, whose position
  // gives their section.
  const FORM_SECTIONS = ['business', 'hours', 'bookings'];
  const PANEL_SECTIONS = ['data', 'appearance', 'reading', 'language', 'account'];
  const THEME_CHOICES = [
    ['light', 'Light', 'Porcelain surfaces and powder blue'],
    ['dark', 'Dark', 'Graphite surfaces and ice blue'],
  ];

  // --- Markup ------------------------------------------------------------------

  function option(value, selected, attributes = '') {
    return html`<option value="${value}"${selected ? ' selected' : ''}${attributes}>${value}</option>`;
  }

  function field(label, control, wide = false) {
    return html`<label class="settings-field${wide ? ' settings-field-wide' : ''}"><span>${label}</span>${control}</label>`;
  }

  // The document's own category comes first and stays chosen; one that is not
  // among ours is the owner's text and is left untranslated.
  function categoryOptions(current) {
    const own = CATEGORIES.includes(current) ? '' : html` translate="no"`;
    return [option(current, true, own), ...CATEGORIES.filter((name) => name !== current).map((name) => option(name, false))];
  }

  function profileGroup(settings) {
    const value = (name) => html`value="${settings[name]}"`;
    const category = typeof settings.category === 'string' ? settings.category : '';
    return html`<p class="eyebrow">01 / BUSINESS</p>
      <h2>Shop profile</h2>
      <p class="settings-text">These details identify your local workspace.</p>
      <div class="settings-grid">
        ${field('Shop name', html`<input name="business" required maxlength="80" autocomplete="organization" ${value('business')}>`)}
        ${field('Business type', html`<select name="category">${categoryOptions(category)}</select>`)}
        ${field('Contact email', html`<input type="email" name="email" maxlength="200" autocomplete="email" ${value('email')}>`)}
        ${field('Phone number', html`<input type="tel" name="phone" maxlength="50" autocomplete="tel" ${value('phone')}>`)}
        ${field('Shop address', html`<textarea name="address" rows="2" maxlength="400">${settings.address}</textarea>`, true)}
        ${field('Website', html`<input type="url" name="website" maxlength="300" placeholder="${WEBSITE_EXAMPLE}" ${value('website')}>`)}
        ${field('Currency', html`<select name="currency">${CURRENCIES.map((code) => option(code, code === settings.currency))}</select>`)}
      </div>`;
  }

  function dayHours(settings, index) {
    const stored = Array.isArray(settings.hours) ? settings.hours[index] : null;
    return stored && typeof stored === 'object' ? stored : shopDefaults().hours[index];
  }

  function hoursRow(settings, day, index) {
    const { closed, open, close } = dayHours(settings, index);
    const shut = closed === true ? ' disabled' : '';
    return html`<div class="hours-row">
        <strong class="hours-day">${day}</strong>
        <label class="hours-closed"><input type="checkbox" name="closed-${index}"${closed === true ? ' checked' : ''}><span>Closed</span></label>
        <span class="hours-times">
          <input type="time" name="open-${index}" value="${open}" aria-label="${day} opening time" required${shut}>
          <span class="hours-to">to</span>
          <input type="time" name="close-${index}" value="${close}" aria-label="${day} closing time" required${shut}>
        </span>
      </div>`;
  }

  function hoursGroup(settings) {
    return html`<p class="eyebrow">02 / AVAILABILITY</p>
      <h2>Opening hours</h2>
      <p class="settings-text">Set your weekly schedule. Existing appointments stay unchanged.</p>
      <div class="hours-list">${weekDays.map((day, index) => hoursRow(settings, day, index))}</div>
      <label class="settings-check"><input type="checkbox" name="enforceHours"${settings.enforceHours === true ? ' checked' : ''}><span>Require new and rescheduled bookings to fit opening hours</span></label>`;
  }

  function bookingsGroup(settings) {
    const statuses = BOOKING_STATUSES.map((status) => option(status, status === settings.bookingStatus));
    return html`<p class="eyebrow">03 / BOOKINGS</p>
      <h2>Booking preferences</h2>
      <div class="settings-grid">${field('Default status for new appointments', html`<select name="bookingStatus">${statuses}</select>`)}</div>`;
  }

  function shopForm(settings) {
    return html`<form id="shop-form" class="panel settings-panel">
        ${profileGroup(settings)}
        <hr class="settings-divider">
        ${hoursGroup(settings)}
        <hr class="settings-divider">
        ${bookingsGroup(settings)}
        <p id="shop-error" class="error" role="alert"></p>
        <button type="submit" class="button primary">Save shop settings ↗</button>
      </form>`;
  }

  function appearance() {
    const current = document.body.dataset.theme === 'dark' ? 'dark' : 'light';
    const choices = THEME_CHOICES.map(([theme, name, line]) => {
      const chosen = theme === current;
      return html`<button type="button" class="theme-choice${chosen ? ' selected' : ''}" data-theme-choice="${theme}" aria-pressed="${chosen}">
          <span class="theme-preview ${theme}" aria-hidden="true"><span></span><span></span></span>
          <strong>${name}</strong>
          <span class="theme-choice-line">${line}</span>
        </button>`;
    });
    return html`<div class="theme-choices" role="group" aria-label="Appearance">${choices}</div>`;
  }

  function appearancePanel() {
    return html`<section class="panel settings-panel appearance-panel">
        <p class="eyebrow">APPEARANCE</p>
        <h2>Find your focus</h2>
        <p class="settings-text">Choose a look. Your preference stays on this device.</p>
        <div id="appearance-options">${appearance()}</div>
      </section>`;
  }

  const signOutButton = () =>
    html`<button type="button" class="text-button account-signout" data-signout>Sign out of workspace ↗</button>`;

  function passwordForm() {
    const password = (name, label, autocomplete, minimum = '') =>
      field(label, html`<input type="password" name="${name}" required${minimum} maxlength="128" autocomplete="${autocomplete}">`);
    return html`<p class="settings-text">Your owner account protects access inside this desktop app.</p>
      <form id="password-form" class="password-form">
        <div class="settings-grid">
          ${password('current', 'Current password', 'current-password')}
          ${password('next', 'New password', 'new-password', html` minlength="8"`)}
          ${password('confirm', 'Confirm new password', 'new-password', html` minlength="8"`)}
        </div>
        <p id="password-error" class="error" role="alert"></p>
        <div class="account-actions"><button type="submit" class="button primary">Update password</button></div>
      </form>`;
  }

  function accountBody() {
    if (!window.desktop) {
      return html`<p class="settings-text">Account security is available in the desktop application. This browser is a preview.</p>`;
    }
    if (!canChangeWorkspacePassword) {
      return html`<p class="settings-text">You are signed in with Google. Password changes are managed in your Google Account and are unavailable here.</p>${signOutButton()}`;
    }
    return html`${passwordForm()}${signOutButton()}`;
  }

  function accountPanel() {
    return html`<section class="panel settings-panel account-panel">
        <p class="eyebrow">WORKSPACE ACCESS</p>
        <h2>Account &amp; security</h2>
        ${accountBody()}
      </section>`;
  }

  function shopSettings() {
    const settings = db.settings;
    return html`${title('Workspace settings', 'One place for the details that make your business yours.')}
      <div class="settings-layout">
        ${shopForm(settings)}
        <section class="panel settings-panel backup-section"></section>
        ${appearancePanel()}
        ${accessibilitySettings()}
        ${languageSettings()}
        ${accountPanel()}
        <p class="settings-note"><span class="settings-note-mark" aria-hidden="true">◈</span> <strong>Local, by design.</strong> Shop details and bookings stay on this computer. Online booking and automated reminders are not connected.</p>
      </div>`;
  }

  // --- The frame ---------------------------------------------------------------

  function newElement(tag, className) {
    const element = document.createElement(tag);
    element.className = className;
    return element;
  }

  // Splits the form at its dividers into its three sections; the error line
  // and the save button go to an actions row that every form section shows.
  function groupShopForm(form) {
    const groups = FORM_SECTIONS.map((key) => {
      const group = newElement('section', 'settings-group');
      group.dataset.settingsSection = key;
      return group;
    });
    const actions = newElement('div', 'settings-save-actions');
    let current = 0;
    for (const node of [...form.childNodes]) {
      const element = node instanceof Element ? node : null;
      if (element?.classList.contains('settings-divider')) {
        current = Math.min(current + 1, groups.length - 1);
        element.remove();
      } else if (element && (element.id === 'shop-error' || element.matches('button[type="submit"], button.primary'))) {
        actions.append(element);
      } else {
        groups[current].append(node);
      }
    }
    form.replaceChildren(...groups, actions);
  }

  function navigation() {
    const aside = newElement('aside', 'panel settings-navigation');
    aside.setAttribute('aria-label', 'Settings sections');
    putMarkup(aside, html`${SECTIONS.map(([key, label, icon]) =>
      html`<button type="button" class="settings-option" data-settings-target="${key}">${uiIcon(icon)}<span class="settings-option-label">${label}</span><span class="settings-option-arrow" aria-hidden="true">›</span></button>`)}`);
    aside.addEventListener('click', (event) => {
      const button = event.target instanceof Element ? event.target.closest('[data-settings-target]') : null;
      if (button) selectSettingsSection(button.dataset.settingsTarget);
    });
    return aside;
  }

  function markSectionHeadings(content) {
    for (const section of content.querySelectorAll('[data-settings-section]')) {
      const icon = SECTION_ICONS.get(section.dataset.settingsSection);
      for (const heading of section.querySelectorAll('h2')) {
        heading.classList.add('settings-icon-heading');
        if (icon) putMarkup(heading, uiIcon(icon), 'afterbegin');
      }
    }
  }

  // As with the category: a stored text that a select of fixed choices does
  // not list comes first, chosen and untranslated, so that saving another
  // field keeps it. A stored value that is not text shows the first choice,
  // the shop's default.
  function keepStoredChoices(form, settings) {
    for (const [name, choices] of FIXED_CHOICES) {
      const select = form.elements.namedItem(name);
      const stored = settings[name];
      if (!(select instanceof HTMLSelectElement) || typeof stored !== 'string' || choices.includes(stored)) continue;
      const own = new Option(stored, stored, true, true);
      own.setAttribute('translate', 'no');
      select.prepend(own);
    }
  }

  // The browser reports the first failing control of a submitted form; its
  // section opens so that the report is seen.
  function openFirstInvalidSection(form) {
    const control = form.querySelector(':is(input, select, textarea):invalid');
    const section = control?.closest('[data-settings-section]');
    if (section) selectSettingsSection(section.dataset.settingsSection);
  }

  // Arranges the drawn page `root` before it reaches the screen.
  function organizeSettings(root) {
    const layout = root.querySelector('.settings-layout');
    if (!layout) return;
    const form = layout.querySelector('#shop-form');
    const panels = [...layout.querySelectorAll(':scope > .panel.settings-panel')].filter((panel) => panel !== form);
    const note = layout.querySelector(':scope > .settings-note');
    const content = newElement('div', 'settings-content');
    if (form) {
      keepStoredChoices(form, db.settings);
      groupShopForm(form);
      form.addEventListener('invalid', () => openFirstInvalidSection(form), true);
      content.append(form);
    }
    panels.forEach((panel, index) => {
      const key = PANEL_SECTIONS[index];
      if (key) panel.dataset.settingsSection = key;
      if (key === 'data') putMarkup(panel, automaticBackupSettings());
      content.append(panel);
    });
    putMarkup(content, html`${appUpdatesSettings()}${dashboardGuideSettings()}${userGuideSettings()}`, 'beforeend');
    if (note) content.append(note);
    markSectionHeadings(content);
    const frame = newElement('div', 'settings-frame');
    frame.append(navigation(), content);
    layout.replaceWith(frame);
    selectSettingsSection(settingsSection, root);
  }

  function selectSettingsSection(section, root = document) {
    const frame = root.querySelector('.settings-frame');
    if (!frame) return;
    settingsSection = section;
    for (const element of frame.querySelectorAll('[data-settings-section]')) {
      element.hidden = element.dataset.settingsSection !== section;
    }
    const form = frame.querySelector('#shop-form');
    if (form) form.hidden = !FORM_SECTIONS.includes(section);
    for (const button of frame.querySelectorAll('[data-settings-target]')) {
      button.setAttribute('aria-current', button.dataset.settingsTarget === section ? 'page' : 'false');
    }
  }

  // --- Saving the shop form ----------------------------------------------------

  // The settings a submitted shop form asks for, or the text that refuses
  // them. `values` are the submitted values (a disabled control has none);
  // `days` the seven rows as shown, { closed, open, close }, Sunday first.
  function submittedShopSettings(current, values, days) {
    const settings = { ...current };
    for (const name of TEXT_FIELDS) {
      if (Object.hasOwn(values, name)) settings[name] = String(values[name]).trim();
    }
    if (!settings.business) return { error: NO_NAME };
    settings.enforceHours = Object.hasOwn(values, 'enforceHours');
    settings.hours = days.map(({ closed, open, close }) => ({ closed, open, close }));
    // An open day without a time is refused too, though the browser's own
    // check of the required times stops it first.
    if (settings.hours.some((day) => !day.closed && !(day.open && day.close && day.open < day.close))) {
      return { error: HOURS_OUT_OF_ORDER };
    }
    return { settings };
  }

  // A closed day keeps the times its disabled inputs show.
  function shownDays(form) {
    return weekDays.map((_, index) => ({
      closed: form.elements[`closed-${index}`]?.checked === true,
      open: form.elements[`open-${index}`]?.value ?? '',
      close: form.elements[`close-${index}`]?.value ?? '',
    }));
  }

  async function saveShopSettings(form) {
    if (isWorking('shop settings')) return;
    const error = form.querySelector('#shop-error');
    const copy = structuredClone(db);
    const result = submittedShopSettings(copy.settings, Object.fromEntries(new FormData(form)), shownDays(form));
    if (result.error) {
      error.textContent = result.error;
      return;
    }
    error.textContent = '';
    copy.settings = result.settings;
    // Busy, not disabled: the pressed button keeps the focus through the
    // save and the redraw after it.
    const work = beginWork(form.querySelector('button[type="submit"]'), { task: 'shop settings' });
    try {
      if (!(await persist(copy))) return;
      formSaved(form);
      render();
      toast('Shop settings saved');
    } finally {
      work.end();
    }
  }

  // --- Page listeners ----------------------------------------------------------

  document.addEventListener('change', (event) => {
    const box = event.target;
    if (!(box instanceof HTMLInputElement) || box.type !== 'checkbox' || !box.name.startsWith('closed-')) return;
    for (const time of box.closest('.hours-row')?.querySelectorAll('input[type="time"]') ?? []) {
      time.disabled = box.checked;
    }
  });

  document.addEventListener('submit', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || form.id !== 'shop-form') return;
    event.preventDefault();
    saveShopSettings(form).catch(() => {});
  });

  return { shopSettings, organizeSettings, selectSettingsSection, submittedShopSettings };
})();
