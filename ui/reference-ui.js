'use strict';

// The header's "Shortcuts" button and the dialog that lists the keyboard
// shortcuts.

const topActions = document.querySelector('.header-right');

(() => {
  const shortcutsDialog = pageDialog('shortcuts-dialog', 'shortcuts-dialog',
    { 'aria-labelledby': 'shortcuts-title' }, html`
      <header class="shortcuts-head">
        <div>
          <p class="eyebrow">AT YOUR FINGERTIPS</p>
          <h2 id="shortcuts-title">Keyboard shortcuts</h2>
        </div>
        <button type="button" class="icon-button shortcuts-close" data-close-shortcuts aria-label="Close shortcuts">×</button>
      </header>
      <p class="shortcuts-text">Use Ctrl + Alt on Windows, or Command + Option on macOS. Shortcuts can be enabled in Settings.</p>
      ${shortcutList('New appointment', 'Scan customer QR')}
      <div class="shortcuts-actions">
        <button type="button" class="button primary" data-close-shortcuts>Got it</button>
      </div>`);

  if (topActions) {
    putMarkup(topActions,
      html`<button type="button" class="shortcuts-button" data-open-shortcuts title="Keyboard shortcuts">${uiIcon('Keyboard')}<span>Shortcuts</span></button>`,
      'afterbegin');
  }

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest('[data-open-shortcuts]')) {
      if (!shortcutsDialog.open) shortcutsDialog.showModal();
    } else if (event.target.closest('[data-close-shortcuts]')) {
      shortcutsDialog.close();
    }
  });
})();
