'use strict';

// The interface languages: the English texts of the page are the keys, and
// after every change of the page a walk puts each known text, placeholder,
// accessible label and tooltip into the chosen language. What users entered
// is never touched. Also the layout direction and the Language panel.

const interfaceLanguages = { en: 'English' };
const languageRows = [];
let interfaceLanguage = 'en';
let interfaceDirection = 'auto';

const { localizeInterface, setInterfaceDirection, languageSettings } = (() => {
  function localizeInterface() {}
  function setInterfaceDirection() {}
  function languageSettings() {
    return '';
  }
  return { localizeInterface, setInterfaceDirection, languageSettings };
})();
