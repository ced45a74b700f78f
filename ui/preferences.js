'use strict';

// The device's preferences (the light or dark theme) and the booking
// document's building blocks: the defaults of a new workspace, identifiers,
// local dates and amounts of money.

let canChangeWorkspacePassword = false;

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

let today = dateKey();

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
      `<button type="button" class="theme-switch-option" data-theme-choice="${theme}" aria-pressed="${theme === current}" title="${label}">${uiIcon(label)}<span>${label}</span></button>`);
    return `<div class="theme-switch" role="group" aria-label="Appearance">${options.join('')}</div>`;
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

// The Settings page: the shop form and the panels of the other settings,
// organised into a frame of sections. (Placeholder until the frame is built.)
let settingsSection = 'business';

const { shopSettings, organizeSettings, selectSettingsSection, appearance } = (() => {
  function shopSettings() {
    return `${title('Workspace settings', 'One place for the details that make your business yours.')}
      <div class="settings-panels">${accessibilitySettings()}${languageSettings()}${dashboardGuideSettings()}${automaticBackupSettings()}${appUpdatesSettings()}${userGuideSettings()}</div>`;
  }

  function organizeSettings() {}

  function selectSettingsSection(section) {
    settingsSection = section;
  }

  function appearance() {
    return '';
  }

  return { shopSettings, organizeSettings, selectSettingsSection, appearance };
})();
