'use strict';

// Text size and keyboard shortcuts: the device's text scale (the style sheets
// multiply every font size by --text-scale), the shortcut keys, their hints
// in the sidebar, and the "Text size & shortcuts" panel of Settings.

let interfaceScale = 100;
let shortcutsEnabled = true;

const {
  setInterfaceScale, sidebarShortcutAttributes, updateSidebarShortcutHints, accessibilitySettings, shortcutList,
} = (() => {
  // The sidebar pages' keys, in the sidebar's order; each works with Ctrl+Alt
  // (Command+Option on macOS).
  const sidebarShortcuts = Object.freeze({
    Overview: '1',
    Appointments: '2',
    Calendar: '3',
    Clients: '4',
    Services: '5',
    Employees: '6',
    'Waiting list': 'W',
    Reports: 'R',
    Settings: 'S',
  });

  const SCALE_KEY = 'orvane-text-scale';
  const SHORTCUTS_KEY = 'orvane-shortcuts';
  const DEFAULT_SCALE = 100;
  const SMALLEST_SCALE = 80;
  const LARGEST_SCALE = 140;
  const SCALE_STEP = 10;
  const SCALE_KEYS = { '+': SCALE_STEP, '=': SCALE_STEP, '-': -SCALE_STEP };

  // Device preferences are a convenience: storage that refuses (a private
  // profile, a full quota) leaves the defaults in place.
  function readPreference(key) {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  function writePreference(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch {
      // Kept for this session only.
    }
  }

  function setInterfaceScale(value) {
    const requested = Number.isFinite(value) ? value : DEFAULT_SCALE;
    const rounded = Math.round(requested / SCALE_STEP) * SCALE_STEP;
    interfaceScale = Math.min(LARGEST_SCALE, Math.max(SMALLEST_SCALE, rounded));
    // Older builds zoomed the whole body, which also grew cards and spacing.
    document.body.style.removeProperty('zoom');
    document.body.style.removeProperty('--interface-scale');
    document.body.style.setProperty('--text-scale', String(interfaceScale / 100));
    writePreference(SCALE_KEY, String(interfaceScale));
    for (const output of document.querySelectorAll('[data-scale-value]')) {
      output.textContent = `${interfaceScale}%`;
    }
  }

  function storedScale() {
    const stored = Number(readPreference(SCALE_KEY));
    return Number.isFinite(stored) && stored !== 0 ? stored : DEFAULT_SCALE;
  }

  function shortcutKeys(key) {
    return `Control+Alt+${key} Meta+Alt+${key}`;
  }

  function sidebarShortcutAttributes(name) {
    if (!shortcutsEnabled || !Object.hasOwn(sidebarShortcuts, name)) return '';
    return html`aria-keyshortcuts="${shortcutKeys(sidebarShortcuts[name])}"`;
  }

  function updateSidebarShortcutHints() {
    const nav = document.getElementById('nav');
    if (!nav) return;
    nav.classList.toggle('shortcuts-disabled', !shortcutsEnabled);
    for (const button of nav.querySelectorAll('[data-page]')) {
      const name = button.dataset.page;
      if (shortcutsEnabled && Object.hasOwn(sidebarShortcuts, name)) {
        button.setAttribute('aria-keyshortcuts', shortcutKeys(sidebarShortcuts[name]));
      } else {
        button.removeAttribute('aria-keyshortcuts');
      }
    }
  }

  function shortcutRow(label, keys) {
    return html`<dt>${label}</dt><dd>${keys}</dd>`;
  }

  const kbd = (key) => html`<kbd>${key}</kbd>`;

  // The shortcut rows as markup; the panel and the dialog name the first two rows differently.
  function shortcutList(newLabel, scanLabel) {
    const rows = [
      shortcutRow(newLabel, kbd('N')),
      shortcutRow(scanLabel, kbd('Q')),
      shortcutRow('Search appointments', kbd('F')),
      ...Object.entries(sidebarShortcuts).map(([name, key]) => shortcutRow(name, kbd(key))),
      shortcutRow('Larger / smaller text', html`${kbd('+')} <span aria-hidden="true">/</span> ${kbd('−')}`),
      shortcutRow('Reset text size', kbd('0')),
    ];
    return html`<dl class="shortcut-list">${rows}</dl>`;
  }

  function accessibilitySettings() {
    return html`<section class="panel settings-panel reading-panel" aria-labelledby="reading-heading">
      <p class="eyebrow">READING &amp; KEYBOARD</p>
      <h2 id="reading-heading">Text size &amp; shortcuts</h2>
      <p class="settings-text">Adjust text size while keeping cards, spacing and the responsive layout at their normal size. These preferences stay on this device.</p>
      <div class="text-size-control" role="group" aria-labelledby="text-size-label">
        <span id="text-size-label" class="text-size-label">Text size</span>
        <span class="text-size-steps">
          <button type="button" class="scale-button" data-scale-step="-10" aria-label="Smaller text">A−</button>
          <output class="scale-value" data-scale-value aria-live="polite">${interfaceScale}%</output>
          <button type="button" class="scale-button" data-scale-step="10" aria-label="Larger text">A+</button>
        </span>
        <button type="button" class="text-button" data-scale-reset>Reset</button>
      </div>
      <label class="shortcut-switch">
        <input type="checkbox" id="enable-shortcuts"${shortcutsEnabled ? ' checked' : ''}>
        <span>Enable keyboard shortcuts</span>
      </label>
      <p class="settings-text">Use Ctrl + Alt on Windows, or ⌘ + Option on macOS.</p>
      ${shortcutList('New booking', 'Scan customer pass')}
      <p class="settings-text settings-note">Navigation shortcuts pause while a dialog is open. Escape closes dialogs.</p>
    </section>`;
  }

  // Page shortcuts need an open workspace the user can act in: not behind the
  // access screens, not while loading, and not under a dialog.
  function workspaceAcceptsShortcuts() {
    const shell = document.querySelector('.shell');
    return Boolean(shell) && !shell.hidden && !shell.closest('[inert]') && workspaceReady
      && !document.querySelector('dialog[open]');
  }

  function pageOfKey(key) {
    return Object.keys(sidebarShortcuts).find((name) => sidebarShortcuts[name].toLowerCase() === key);
  }

  // Runs the page shortcut of `key`; false when `key` is none.
  function runPageShortcut(key) {
    const name = pageOfKey(key);
    if (name) {
      // A page opened by its key is a place of its own: its heading, whatever had the focus.
      navigate(name);
      focusPageHeading();
    } else if (key === 'f') {
      navigate('Appointments');
      document.getElementById('search')?.focus();
    } else if (key === 'n') {
      openAppointment();
    } else if (key === 'q') {
      openAppointment();
      // Then the camera scanner over it (customer-passes.js), where that script is loaded.
      if (typeof startCustomerScan === 'function') startCustomerScan();
    } else {
      return false;
    }
    return true;
  }

  // AltGr types characters on many keyboards and reports Ctrl+Alt as held,
  // so it must never count as the shortcut chord.
  function isShortcutChord(event) {
    return shortcutsEnabled && !event.isComposing && !event.repeat && !event.getModifierState('AltGraph')
      && (event.ctrlKey || event.metaKey) && event.altKey;
  }

  function onKeyDown(event) {
    if (!isShortcutChord(event)) return;
    const key = String(event.key).toLowerCase();
    if (Object.hasOwn(SCALE_KEYS, key) || key === '0') {
      event.preventDefault();
      setInterfaceScale(key === '0' ? DEFAULT_SCALE : interfaceScale + SCALE_KEYS[key]);
      return;
    }
    if (workspaceAcceptsShortcuts() && runPageShortcut(key)) event.preventDefault();
  }

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const step = event.target.closest('[data-scale-step]');
    if (step) {
      setInterfaceScale(interfaceScale + Number(step.dataset.scaleStep));
    } else if (event.target.closest('[data-scale-reset]')) {
      setInterfaceScale(DEFAULT_SCALE);
    }
  });

  document.addEventListener('change', (event) => {
    if (!(event.target instanceof HTMLInputElement) || event.target.id !== 'enable-shortcuts') return;
    shortcutsEnabled = event.target.checked;
    updateSidebarShortcutHints();
    writePreference(SHORTCUTS_KEY, shortcutsEnabled ? 'on' : 'off');
  });

  document.addEventListener('keydown', onKeyDown);

  shortcutsEnabled = readPreference(SHORTCUTS_KEY) !== 'off';
  setInterfaceScale(storedScale());

  return {
    setInterfaceScale, sidebarShortcutAttributes, updateSidebarShortcutHints, accessibilitySettings, shortcutList,
  };
})();
