// Saves that reach the core late, as on a busy disk: while held, every save
// the page sends waits, and the owner goes on working on the document as it
// was before that save. The page sends its saves one at a time, so one is
// held at a time; releasing it lets it and every later save through.
//
//   await holdSaves(page);
//   await page.selectOption(...);      // its save is held
//   ...                                // more changes, made on the older document
//   await releaseSaves(page);
//
// Any other command of the bridge is held the same way by its wrapper's name
// (holdCommand(page, 'backupConfigure'), commandHeld, releaseCommand).

// Every call of window.desktop[name] waits from now until it is released.
export async function holdCommand(page, name) {
  await page.evaluate((command) => {
    const send = window.desktop[command];
    const held = [];
    window.heldCommands = { ...window.heldCommands, [command]: held };
    window.releaseHeldCommands = {
      ...window.releaseHeldCommands,
      [command]: () => {
        window.desktop[command] = send;
        for (const go of held.splice(0)) go();
      },
    };
    window.desktop[command] = (...args) => new Promise((resolve, reject) => {
      held.push(() => send(...args).then(resolve, reject));
    });
  }, name);
}

// Resolves once a call of `name` is waiting.
export async function commandHeld(page, name) {
  await page.waitForFunction((command) => window.heldCommands?.[command]?.length > 0, name);
}

// Lets the held call of `name` through (there must be one), and every later one.
export async function releaseCommand(page, name) {
  await commandHeld(page, name);
  await page.evaluate((command) => window.releaseHeldCommands[command](), name);
}

export async function holdSaves(page) {
  await holdCommand(page, 'save');
}

// Resolves once a save is waiting.
export async function saveHeld(page) {
  await commandHeld(page, 'save');
}

// Lets the held save through (there must be one), and every save after it.
export async function releaseSaves(page) {
  await releaseCommand(page, 'save');
}

// The owner changes booking `id`'s status from the Appointments table, and
// that save is held: what they do next is made on the document before it.
export async function holdAQuickStatusChange(page, id, status) {
  await page.click('#nav [data-page="Appointments"]');
  await holdSaves(page);
  await page.selectOption(`select.quick-status[data-booking-status="${id}"]`, status);
  await saveHeld(page);
}
